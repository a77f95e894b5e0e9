// The desktop's context manager as a real process: started on demand,
// shared by programs, ending with the last one, and closed to bad input and
// to other users.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>
#include <cstring>

#include "linkor/base/MFunStr.h"
#include "linkor/context/ContextWire.h"
#include "linkor/context/LocalContextorControl.h"
#include "linkor/context/PasscodeTrust.h"
#include "linkor/context/manager/ManagerLimits.h"
#include "tests/context/ContextManagerFixture.h"

using namespace ContextWire;

namespace {

// Runs the event loop between checks so that notices arriving over a socket can reach their
// handlers. The condition is called once more for the result after the loop has ended, so one with
// side effects must still hold when it is repeated.
template <typename Condition>
bool WaitFor(Condition condition) {
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// Only the name differs between calls, so two results are equal exactly when their names are.
IContextItemCollection UserItems(const QString& name) {
    IContextItemCollection items;
    items.Add(IContextItem(QStringLiteral("user.id.logon.mervologon"), QStringLiteral("101^DOM")));
    items.Add(IContextItem(QStringLiteral("user.co.name"), name));
    return items;
}

// Run starts the manager when none is listening yet, so the first call in a test also decides
// which environment the manager inherits. Destroying the control makes the participant leave.
std::unique_ptr<LocalContextorControl> Joined(const QString& passcode) {
    auto control = std::make_unique<LocalContextorControl>();
    control->Run(QStringLiteral("TestApp#"), passcode, true, QStringLiteral("*"));
    return control;
}

// A participant that speaks the wire by hand.
class RawParticipant {
  public:
    // Only connects and never starts a manager, so one must already be listening. A failure is
    // kept for Connected() and does not throw.
    explicit RawParticipant(const QString& path) {
        socket_.connectToServer(path);
        connected_ = socket_.waitForConnected(5000);
    }
    bool Connected() const { return connected_; }
    // The flush hands the bytes to the system at once, since no event loop need run after this
    // call.
    void Send(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }
    // The next message, or none when the connection closed or nothing came.
    std::optional<QCborMap> Next() {
        const QDeadlineTimer deadline(10000);
        for (;;) {
            // One read may bring several frames, so those already buffered are handed out before
            // the socket is asked again.
            if (auto frame = reader_.Next()) {
                return frame;
            }
            // The manager may send an error and close at once. What is still unread is therefore
            // fed to the reader one last time, or that final message would be lost.
            if (socket_.state() != QLocalSocket::ConnectedState || deadline.hasExpired()) {
                reader_.Feed(socket_.readAll());
                return reader_.Next();
            }
            // A short wait, so that the state and the deadline are looked at again about every 50
            // ms.
            socket_.waitForReadyRead(50);
            reader_.Feed(socket_.readAll());
        }
    }
    // Whether anything came or the connection closed, without waiting.
    bool HeardAnything() {
        QCoreApplication::processEvents();
        socket_.waitForReadyRead(0);
        // Sees only bytes still in the socket, not frames that Next() has already taken into the
        // reader.
        return socket_.bytesAvailable() > 0 || socket_.state() != QLocalSocket::ConnectedState;
    }
    bool ClosedByManager() {
        // Qt does not allow waiting for a disconnect on a socket that is already unconnected, so
        // that case skips the wait and counts as closed.
        if (socket_.state() != QLocalSocket::UnconnectedState) {
            socket_.waitForDisconnected(10000);
        }
        return socket_.state() == QLocalSocket::UnconnectedState;
    }
    // Drops the connection at once without sending what is pending, as when a program dies.
    void Abort() { socket_.abort(); }

  private:
    QLocalSocket socket_;
    FrameReader reader_;
    bool connected_ = false;
};

// The result is plain bytes, so frames can be joined together and sent in one write, such as a
// join followed by a start.
QByteArray JoinFrame(const QString& passcode) {
    QCborMap join = Message(Op::Join);
    join.insert(QStringLiteral("label"), QStringLiteral("Raw#"));
    join.insert(QStringLiteral("passcode"), passcode);
    join.insert(QStringLiteral("filter"), QStringLiteral("*"));
    return Frame(join);
}

// A missing message gets a name of its own, so a failed comparison shows that nothing came and no
// empty optional is read.
QString OpOf(const std::optional<QCborMap>& message) {
    return message ? message->value(QStringLiteral("op")).toString() : QStringLiteral("(none)");
}

// An environment variable set for the life of the object.
class EnvironmentOverride {
  public:
    // Whether the variable was set is kept apart from its value, because qgetenv gives an empty
    // array both for an unset and for an empty one. The name is kept as a pointer and must outlive
    // the object; the callers pass constants.
    EnvironmentOverride(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvironmentOverride() {
        if (had_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};

class ContextManager : public testing::Test {
  protected:
    // Destroyed after the locals of the test body, so participants leave before the old
    // environment comes back.
    ContextSession session;
};

TEST_F(ContextManager, StartsOnDemandSharesTheContextAndEndsWithTheLastParticipant) {
    // Nothing listens before the first join, so it is Run that brings the manager up.
    EXPECT_FALSE(QFile::exists(session.SocketPath()));
    auto writer = Joined(ContextSession::Passcode);
    auto reader = Joined(QString());
    EXPECT_EQ(writer->GetPrivilege(), TContextPrivilege::Set);
    EXPECT_EQ(reader->GetPrivilege(), TContextPrivilege::Get);

    struct stat socketStat {};
    ASSERT_EQ(::stat(QFile::encodeName(session.SocketPath()).constData(), &socketStat), 0);
    // 077 covers the bits of group and others: a mode of 0600 leaves 0, one of 0660 would leave
    // 060.
    EXPECT_EQ(socketStat.st_mode & 077, 0u) << "only its user may open the socket";

    std::vector<IContextItemCollection> heard;
    reader->OnCommitted = [&](TContextorControl&, const IContextItemCollection& items) {
        heard.push_back(items);
    };
    writer->StartContextChange();
    writer->EndContextChange(true, UserItems(QStringLiteral("DOE,JANE")));
    EXPECT_THROW(reader->StartContextChange(), EContextorError);
    EXPECT_EQ(reader->CurrentContext(), UserItems(QStringLiteral("DOE,JANE")));
    // The notice comes over the socket apart from any answer, so unlike the in-process test this
    // one must run the event loop until it arrives.
    ASSERT_TRUE(WaitFor([&] { return !heard.empty(); }));
    EXPECT_EQ(heard.front(), UserItems(QStringLiteral("DOE,JANE")));

    writer.reset();
    EXPECT_TRUE(QFile::exists(session.SocketPath())) << "one participant is left";
    // A round trip after the writer has left shows that the manager itself still serves, not
    // merely that its socket file remains.
    EXPECT_EQ(reader->CurrentContext(), UserItems(QStringLiteral("DOE,JANE")));
    reader.reset();
    EXPECT_TRUE(session.WaitUntilManagerEnded());
    EXPECT_TRUE(QDir(session.RuntimeDirectory()).isEmpty()) << "nothing is left behind";

    // The next program finds a new, empty context.
    auto next = Joined(QString());
    // The context lived only in the ended process, so the one committed before is not found again.
    EXPECT_EQ(next->CurrentContext().Count(), 0);
}

TEST_F(ContextManager, AParticipantWithAWrongPasscodeIsRefused) {
    // Keeps the manager running across the refused join, and shows afterwards that it still serves
    // others.
    auto reader = Joined(QString());
    auto wrong = std::make_unique<LocalContextorControl>();
    try {
        wrong->Run(QStringLiteral("TestApp#"), QStringLiteral("QVN-CCOW-GUESSED"), true,
                   QStringLiteral("*"));
        FAIL() << "a wrong passcode was let in";
    } catch (const EContextorError& refused) {
        EXPECT_TRUE(refused.Message().contains(QStringLiteral("does not trust the passcode")))
            << refused.Message().toStdString();
    }
    // The refused Run left this control unjoined, so it may not even read.
    EXPECT_THROW(wrong->CurrentContext(), EContextorError);
    EXPECT_EQ(reader->CurrentContext().Count(), 0);
}

TEST_F(ContextManager, BadInputGetsAnErrorAndAClosedConnectionAndChangesNothing) {
    // Stays joined through all the cases. It keeps the manager alive and reads the context back
    // after each one.
    auto writer = Joined(ContextSession::Passcode);
    writer->StartContextChange();
    writer->EndContextChange(true, UserItems(QStringLiteral("KEPT")));

    // A frame begins with its length as four big-endian bytes. Only these four are sent, so the
    // manager has to refuse by the announced length without waiting for a body.
    QByteArray oversize(4, '\0');
    qToBigEndian(static_cast<quint32>(MaxFrameLength + 1), oversize.data());
    QCborMap badEnd = Message(Op::End);
    badEnd.insert(QStringLiteral("commit"), true);
    badEnd.insert(QStringLiteral("items"), QStringLiteral("not items"));
    QCborMap longLabel = Message(Op::Join);
    longLabel.insert(QStringLiteral("label"), QString(10000, QLatin1Char('L')));
    longLabel.insert(QStringLiteral("passcode"), QString());
    longLabel.insert(QStringLiteral("filter"), QStringLiteral("*"));
    // Two frames in one write, to be answered by two oks: the first for the join, the second for
    // the start.
    const QByteArray joinAndStart = JoinFrame(ContextSession::Passcode) + Frame(Message(Op::Start));

    // Each case brings its connection into a state with valid frames, then sends one bad input. In
    // the first case the length bytes say 5, so the body is "garba" and "ge" is left over. Its
    // size of 11, four length bytes and seven letters, is given because the leading zero bytes
    // would otherwise end the string.
    const struct {
        const char* what;
        QByteArray before;  // answered with ok, one answer per frame
        int answers;
        QByteArray bad;
    } cases[] = {
        {"garbage", {}, 0, QByteArray("\x00\x00\x00\x05garbage", 11)},
        {"a length over the limit", {}, 0, oversize},
        {"a read before joining", {}, 0, Frame(Message(Op::Get))},
        {"a label over its limit", {}, 0, Frame(longLabel)},
        {"an unknown operation", JoinFrame(QString()), 1, Frame(Message(QStringLiteral("drop")))},
        {"a second join", JoinFrame(QString()), 1, JoinFrame(QString())},
        {"items that are not items, mid-change", joinAndStart, 2, Frame(badEnd)},
    };
    for (const auto& c : cases) {
        RawParticipant raw(session.SocketPath());
        ASSERT_TRUE(raw.Connected()) << c.what;
        raw.Send(c.before);
        for (int i = 0; i < c.answers; ++i) {
            // Reading the expected oks first makes sure that the next message is the answer to the
            // bad input.
            EXPECT_EQ(OpOf(raw.Next()), Op::Ok) << c.what;
        }
        raw.Send(c.bad);
        const std::optional<QCborMap> answer = raw.Next();
        EXPECT_EQ(OpOf(answer), Op::Error) << c.what;
        EXPECT_FALSE(
            answer.value_or(QCborMap()).value(QStringLiteral("message")).toString().isEmpty())
            << c.what;
        EXPECT_TRUE(raw.ClosedByManager()) << c.what;
        // Also a sign of life: the manager must have survived the bad input to answer this.
        EXPECT_EQ(writer->CurrentContext(), UserItems(QStringLiteral("KEPT"))) << c.what;
    }

    // A participant that dies in the middle of its change leaves the context
    // as it was and holds up nobody.
    {
        RawParticipant dying(session.SocketPath());
        dying.Send(joinAndStart);
        // Both answers are awaited so that the change is surely open before the writer is refused
        // below.
        EXPECT_EQ(OpOf(dying.Next()), Op::Ok);
        EXPECT_EQ(OpOf(dying.Next()), Op::Ok);
        EXPECT_THROW(writer->StartContextChange(), EContextorError);
        dying.Abort();
    }
    // The manager notices the lost connection in its own time, so the start is retried. WaitFor
    // repeats the condition after it succeeds, so this also relies on a start by the participant
    // already changing not being refused.
    EXPECT_TRUE(WaitFor([&] {
        try {
            writer->StartContextChange();
            return true;
        } catch (const EContextorError&) {
            return false;
        }
    }));
    // Read while the writer's own change is open: what was last committed stays visible until the
    // end.
    EXPECT_EQ(writer->CurrentContext(), UserItems(QStringLiteral("KEPT")));
    writer->EndContextChange(true, UserItems(QStringLiteral("NEXT")));
    EXPECT_EQ(writer->CurrentContext(), UserItems(QStringLiteral("NEXT")));
}

TEST_F(ContextManager, AChangeNotEndedInTimeIsAbandonedAndOthersMayChange) {
    // Must come before the first join, which starts the manager with the environment of this
    // moment. At 300 ms the test does not have to wait out the default of 30000.
    const EnvironmentOverride limit(ChangeLimitVariable, "300");
    auto writer = Joined(ContextSession::Passcode);
    writer->StartContextChange();
    writer->EndContextChange(true, UserItems(QStringLiteral("KEPT")));

    // A participant that starts its change and then stops, as under SIGSTOP.
    RawParticipant stopped(session.SocketPath());
    stopped.Send(JoinFrame(ContextSession::Passcode) + Frame(Message(Op::Start)));
    // Once both oks are in, the change is held and nothing more is sent, so only the time limit
    // can free it.
    ASSERT_EQ(OpOf(stopped.Next()), Op::Ok);
    ASSERT_EQ(OpOf(stopped.Next()), Op::Ok);

    // Each refused attempt is a round trip to the manager; the change limit
    // ends the wait, the deadline and the count only bound it.
    bool changing = false;
    const QDeadlineTimer deadline(10000);
    for (int attempt = 0; attempt < 100000 && !changing && !deadline.hasExpired(); ++attempt) {
        try {
            writer->StartContextChange();
            changing = true;
        } catch (const EContextorError& refused) {
            // Being held off by another change is the one refusal expected here; any other error
            // ends the test at once.
            ASSERT_TRUE(refused.Message().contains(QStringLiteral("Another program")))
                << refused.Message().toStdString();
        }
    }
    ASSERT_TRUE(changing) << "the stopped participant kept the change";
    writer->EndContextChange(true, UserItems(QStringLiteral("AFTER")));

    // When it goes on, its end is refused with the reason, and changes nothing.
    QCborMap lateEnd = Message(Op::End);
    lateEnd.insert(QStringLiteral("commit"), true);
    lateEnd.insert(QStringLiteral("items"), ItemsToCbor(UserItems(QStringLiteral("LATE"))));
    stopped.Send(Frame(lateEnd));
    // Messages arrive in the order they were sent. The notice of the AFTER commit was sent before
    // the late end came in, so it is read first, and the answer to that end is the second message.
    std::optional<QCborMap> answer = stopped.Next();
    EXPECT_EQ(OpOf(answer), Op::Committed) << "it heard of the change made meanwhile";
    answer = stopped.Next();
    EXPECT_EQ(OpOf(answer), Op::Error);
    EXPECT_TRUE(answer.value_or(QCborMap())
                    .value(QStringLiteral("message"))
                    .toString()
                    .contains(QStringLiteral("abandoned")));
    EXPECT_EQ(writer->CurrentContext(), UserItems(QStringLiteral("AFTER")));
}

TEST_F(ContextManager, ConnectionsThatNeverJoinCannotTakeTheRendezvousAway) {
    // Set before the process starts, because QProcess passes the current environment on to it.
    const EnvironmentOverride limit(JoinLimitVariable, "500");
    // A manager with few descriptors, so that idle connections could
    // exhaust them.
    QProcess manager;
    // Runs in the child between fork and exec, so the limit of 64 descriptors applies to the
    // manager and not to the test.
    manager.setChildProcessModifier([] {
        const rlimit few{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &few);
    });
    manager.start(QStringLiteral(LINKOR_CONTEXT_MANAGER_PATH), {});
    ASSERT_TRUE(manager.waitForStarted(5000));
    // Joining before it listens would start a manager without the limit.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(session.SocketPath()); }));
    // Keeps the manager from ending while the idle connections come and go. Having joined, it must
    // outlast the join limit and still be served at the end.
    auto keeper = Joined(QString());

    // 120 connections cannot all be open within 64 descriptors, so the manager has to close some
    // that have not joined before it can accept the rest.
    constexpr int Idle = 120;
    std::vector<std::unique_ptr<RawParticipant>> idle;
    int connected = 0;
    for (int i = 0; i < Idle; ++i) {
        idle.push_back(std::make_unique<RawParticipant>(session.SocketPath()));
        connected += idle.back()->Connected() ? 1 : 0;
    }
    EXPECT_EQ(connected, Idle) << "the manager stopped listening";
    EXPECT_TRUE(QFile::exists(session.SocketPath()));

    // Each is closed with a reason: made room for, or timed out.
    int told = 0;
    for (auto& raw : idle) {
        // Many of these were closed long before their turn. Next() still finds the reason, because
        // it drains the socket after the close.
        const std::optional<QCborMap> answer = raw->Next();
        // The message is read only when the op is an error, which also means that there is an
        // answer. The truth value adds 1 or 0.
        told += OpOf(answer) == Op::Error &&
                !answer->value(QStringLiteral("message")).toString().isEmpty();
        EXPECT_TRUE(raw->ClosedByManager());
    }
    EXPECT_EQ(told, connected);

    // A manager that finds another one serving exits with 0. This one would stay and listen if the
    // flood had cost the first its place.
    QProcess second;
    second.start(QStringLiteral(LINKOR_CONTEXT_MANAGER_PATH), {});
    ASSERT_TRUE(second.waitForFinished(10000)) << "a second manager started for the session";
    EXPECT_EQ(second.exitCode(), 0);

    auto fresh = Joined(QString());
    EXPECT_EQ(fresh->CurrentContext().Count(), 0);
    EXPECT_EQ(keeper->CurrentContext().Count(), 0);
    // Both must leave before the wait below, since the manager ends only with its last
    // participant.
    fresh.reset();
    keeper.reset();
    EXPECT_TRUE(manager.waitForFinished(10000));
    EXPECT_EQ(manager.exitCode(), 0);
}

TEST_F(ContextManager, ASlowPasscodeCheckHoldsUpNoOtherJoin) {
    // A verifier so costly that checking a passcode against it takes long.
    const QByteArray salt(16, 's');
    const QByteArray hash(32, 'h');
    WriteRegistryString(
        RegistryRoot::LocalMachine, TrustedPasscodesKey, QStringLiteral("Slow"),
        QStringLiteral("pbkdf2-sha256$500000$%1$%2")
            .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64())));
    // Starts the manager, which the raw participant below cannot do. It joins without a passcode,
    // so no costly check delays it.
    auto keeper = Joined(QString());

    // Sends its guess before the reader joins, so a manager that checked passcodes in turn would
    // keep the reader waiting.
    RawParticipant guesser(session.SocketPath());
    guesser.Send(JoinFrame(QStringLiteral("QVN-CCOW-GUESSED")));
    auto reader = Joined(QString());
    EXPECT_EQ(reader->CurrentContext().Count(), 0);
    // Has to come before the call of Next(), which waits and takes the answer. If the refusal were
    // already here, the reader's join would not have overtaken the check.
    EXPECT_FALSE(guesser.HeardAnything()) << "the reader was served only after the check";

    // Next() waits at most ten seconds, so the costly check must be done within that time.
    const std::optional<QCborMap> answer = guesser.Next();
    EXPECT_EQ(OpOf(answer), Op::Error);
    EXPECT_TRUE(answer.value_or(QCborMap())
                    .value(QStringLiteral("message"))
                    .toString()
                    .contains(QStringLiteral("does not trust the passcode")));
}

TEST_F(ContextManager, TwoManagersStartedAtOnceLeaveOneListening) {
    // Both are started before either is waited for, so that they race for the same socket.
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(LINKOR_CONTEXT_MANAGER_PATH), {});
    second.start(QStringLiteral(LINKOR_CONTEXT_MANAGER_PATH), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(second.waitForStarted(5000));
    const QDeadlineTimer deadline(10000);
    while (first.state() == QProcess::Running && second.state() == QProcess::Running &&
           !deadline.hasExpired()) {
        // The short waits also let QProcess notice an exit and update the states that the loop
        // tests.
        first.waitForFinished(20);
        second.waitForFinished(20);
    }
    // Works for the failures too. If both still run, gone is the second and the check of its state
    // fails; if both have ended, gone is the first, serving is the second, and the check that it
    // runs fails.
    QProcess& gone = first.state() == QProcess::Running ? second : first;
    QProcess& serving = &gone == &first ? second : first;
    ASSERT_EQ(gone.state(), QProcess::NotRunning) << "neither manager gave way";
    EXPECT_EQ(gone.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gone.exitCode(), 0) << gone.readAllStandardError().constData();
    EXPECT_EQ(serving.state(), QProcess::Running);

    // Joins and leaves again. That the serving process then ends shows that the participant was
    // connected to this manager and not to a newly started one.
    auto participant = Joined(QString());
    participant.reset();
    EXPECT_TRUE(serving.waitForFinished(10000)) << "the last participant left";
    EXPECT_EQ(serving.exitCode(), 0);
}

// What a process of another user meets at the socket: the errno of its
// connect, and what the manager sent it before closing.
struct OtherUserAttempt {
    // Stays -1 when the attempt never got as far as a connect, which keeps that apart from 0 for a
    // connection made and from a real errno.
    int connectErrno = -1;
    QByteArray received;
};

// Forks a child that becomes the given user, connects and sends a join. The pipe carries its
// findings back: first an int with the errno of connect, then the manager's bytes as they came.
// Path and join frame are built before the fork, so the child only copies bytes and makes system
// calls.
OtherUserAttempt ConnectAsUser(uid_t uid, gid_t gid, const QString& path) {
    const QByteArray socketPath = QFile::encodeName(path);
    const QByteArray join = JoinFrame(QString());
    int channel[2];
    if (pipe(channel) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        ::close(channel[0]);
        int result = 0;
        // The groups go first, because after setuid the process no longer has the right to change
        // them. On failure the child ends without writing, so the parent keeps its -1.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            _exit(3);
        }
        // Connects only after the change of user, so both the file permissions and the manager
        // judge the other user and not root.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts out zeroed and at most its size less one is copied, so the path stays
        // terminated.
        std::memcpy(address.sun_path, socketPath.constData(),
                    std::min(sizeof(address.sun_path) - 1, size_t(socketPath.size())));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            result = errno;
            (void)!::write(channel[1], &result, sizeof(result));
            // Leaves with _exit so that the copied test process runs no exit handlers and does not
            // write buffered output a second time.
            _exit(0);
        }
        (void)!::write(channel[1], &result, sizeof(result));
        (void)!::write(fd, join.constData(), size_t(join.size()));
        char buffer[4096];
        // 100 rounds of 100 ms bound a silent manager to about ten seconds. That is less than the
        // parent's 15000 ms, so the parent sees the child end before it gives up itself.
        for (int rounds = 0; rounds < 100; ++rounds) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            (void)!::write(channel[1], buffer, size_t(n));
        }
        _exit(0);
    }
    ::close(channel[1]);
    OtherUserAttempt attempt;
    QByteArray all;
    char buffer[4096];
    // The parent has closed its own writing end, so read gives 0 as soon as the child is gone;
    // with that end open it would wait for the full timeout.
    for (;;) {
        pollfd p{channel[0], POLLIN, 0};
        if (::poll(&p, 1, 15000) <= 0) {
            break;
        }
        const ssize_t n = ::read(channel[0], buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        all.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    // Reaps the child so that no zombie is left. Its status is not used, since a missing int
    // already tells of a failure.
    waitpid(child, &status, 0);
    // Splits what the pipe carried: the first sizeof(int) bytes are the errno, the rest came from
    // the manager. After a refused connect there is no rest.
    if (all.size() >= int(sizeof(int))) {
        std::memcpy(&attempt.connectErrno, all.constData(), sizeof(int));
        attempt.received = all.mid(sizeof(int));
    }
    return attempt;
}

TEST_F(ContextManager, AnotherLocalUserCannotConnect) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    const passwd* nobody = getpwnam("nobody");
    // A "nobody" with uid 0 would pass every permission check and prove nothing.
    if (nobody == nullptr || nobody->pw_uid == 0) {
        GTEST_SKIP() << "no unprivileged user \"nobody\" on this machine";
    }
    auto participant = Joined(QString());

    // The runtime directory and the socket are closed to others.
    const OtherUserAttempt shut =
        ConnectAsUser(nobody->pw_uid, nobody->pw_gid, session.SocketPath());
    // The file permissions alone stop this attempt, so it does not reach the manager.
    EXPECT_EQ(shut.connectErrno, EACCES);

    // Even with both opened to everyone, the manager checks who connects.
    const QByteArray directory = QFile::encodeName(session.RuntimeDirectory());
    const QByteArray socketPath = QFile::encodeName(session.SocketPath());
    // Connecting takes search permission on the directory and write permission on the socket. 0711
    // and 0777 grant just that to others, so only the manager's own check is left; the strict
    // modes are put back right after the attempt.
    ASSERT_EQ(::chmod(directory.constData(), 0711), 0);
    ASSERT_EQ(::chmod(socketPath.constData(), 0777), 0);
    const OtherUserAttempt open =
        ConnectAsUser(nobody->pw_uid, nobody->pw_gid, session.SocketPath());
    ::chmod(socketPath.constData(), 0600);
    ::chmod(directory.constData(), 0700);
    // The system lets the connection through this time, so the refusal has to come as a message.
    EXPECT_EQ(open.connectErrno, 0);
    FrameReader reader;
    reader.Feed(open.received);
    const std::optional<QCborMap> answer = reader.Next();
    EXPECT_EQ(OpOf(answer), Op::Error);
    EXPECT_TRUE(answer.value_or(QCborMap())
                    .value(QStringLiteral("message"))
                    .toString()
                    .contains(QStringLiteral("another user")));
    // The child also sent a join, and no ok or other frame may follow the error.
    EXPECT_FALSE(reader.Next().has_value()) << "nothing but the refusal";
    EXPECT_EQ(participant->CurrentContext().Count(), 0);
}

}  // namespace
