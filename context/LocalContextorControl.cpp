#include "linkor/context/LocalContextorControl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "linkor/base/EventfulWait.h"
#include "linkor/context/ContextManagerCore.h"
#include "linkor/context/ContextRendezvous.h"

namespace {

// Limits one connection attempt; ManagerStartLimitMs limits the whole series that follows a start.
constexpr int ConnectWaitMs = 1000;
constexpr int ManagerStartLimitMs = 10000;
constexpr int ManagerPollMs = 25;
constexpr int AnswerLimitMs = 10000;
const QString ProgramName = QStringLiteral("linkor-context");

}  // namespace

LocalContextorControl::LocalContextorControl(QObject* parent) : QObject(parent) {
    // Between calls this signal is what brings in committed changes; during a call Request also
    // reads by itself.
    connect(&socket_, &QLocalSocket::readyRead, this, &LocalContextorControl::ReadFrames);
}

LocalContextorControl::~LocalContextorControl() {
    // Disconnected before the abort, so that no slot runs on an object whose destruction has
    // begun.
    socket_.disconnect(this);
    socket_.abort();
}

// An empty result means that no program was found, which StartManager tests. A path from the
// variable is returned unchecked, so a wrong one shows only when the start fails.
QString LocalContextorControl::ManagerProgram() {
    const QString named = qEnvironmentVariable(ContextManagerVariable);
    if (!named.isEmpty()) {
        return named;
    }
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {here.filePath(ProgramName), here.filePath(QStringLiteral("../context/") + ProgramName)}) {
        if (QFileInfo(candidate).isExecutable()) {
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return QStandardPaths::findExecutable(ProgramName);
}

// Can be called repeatedly: the abort brings the socket back to its unconnected state, which
// connectToServer needs, whatever the attempt before left behind.
bool LocalContextorControl::TryConnect() {
    socket_.abort();
    socket_.connectToServer(ContextRendezvous::SocketPath());
    return socket_.waitForConnected(ConnectWaitMs);
}

void LocalContextorControl::StartManager() {
    const QString program = ManagerProgram();
    if (program.isEmpty()) {
        throw EContextorError(
            QStringLiteral("The shared-context manager %1 was not found beside this program or "
                           "on the PATH; set %2 to its path.")
                .arg(ProgramName, QLatin1String(ContextManagerVariable)));
    }
    // The manager outlives this program, so it keeps neither this program's working directory in
    // use nor its standard streams open.
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(QDir::rootPath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Success means only that the process was launched, not that it listens yet; Connect polls for
    // that.
    if (!process.startDetached()) {
        throw EContextorError(
            QStringLiteral("The shared-context manager %1 could not be started.").arg(program));
    }
}

void LocalContextorControl::Connect() {
    if (ContextRendezvous::SocketPath().isEmpty()) {
        throw EContextorError(ContextRendezvous::NoRuntimeDirectoryReason());
    }
    if (!TryConnect()) {
        StartManager();
        // Another program may be starting one at the same moment; whichever
        // manager listens first serves both.
        // The program's timers and windows go on meanwhile.
        if (!WaitKeepingEvents([this] { return TryConnect(); },
                               std::chrono::milliseconds(ManagerStartLimitMs),
                               std::chrono::milliseconds(ManagerPollMs))) {
            throw EContextorError(
                QStringLiteral("The shared-context manager did not start listening within %1 "
                               "s; run %2 by hand to see why.")
                    .arg(ManagerStartLimitMs / 1000)
                    .arg(ManagerProgram()));
        }
    }
    const std::optional<QString> peer = ContextRendezvous::PeerUser(socket_.socketDescriptor());
    if (!peer || *peer != ContextRendezvous::OwnUser()) {
        socket_.abort();
        throw EContextorError(QStringLiteral(
            "The shared-context socket is served by another user's program; it is not used."));
    }
}

// The survey flag has no effect. joined_ is set only after an accepted join, so a failed Run
// leaves the control unjoined and Run may be called again.
void LocalContextorControl::Run(const QString& applicationLabel, const QString& passcode,
                                bool /*survey*/, const QString& initialNotificationFilter) {
    if (joined_) {
        throw EContextorError(
            QStringLiteral("This control has joined the shared context already."));
    }
    QCborMap join = ContextWire::Message(ContextWire::Op::Join);
    join.insert(QStringLiteral("label"), applicationLabel);
    join.insert(QStringLiteral("passcode"), passcode);
    join.insert(QStringLiteral("filter"), initialNotificationFilter);
    // A manager that is just ending closes the connection unanswered; the
    // second attempt starts a new one.
    for (int attempt = 0;; ++attempt) {
        // Outside the try block: a failure to reach or start the manager is final and is not
        // attempted twice.
        Connect();
        try {
            const QCborMap answer = Request(join);
            const QString privilege = answer.value(QStringLiteral("privilege")).toString();
            // Anything but "set", even a missing field, gives the lesser privilege.
            SetPrivilege(privilege == QLatin1String("set") ? TContextPrivilege::Set
                                                           : TContextPrivilege::Get);
            break;
        } catch (const EContextorError&) {
            // answered_ tells a refusal from a lost connection. A refused passcode sets it, so the
            // error goes straight to the caller; a connection closed unanswered, or a time-out,
            // leaves it false, and attempt 0 is followed by attempt 1, whose failure is final.
            if (attempt > 0 || answered_) {
                throw;
            }
        }
    }
    joined_ = true;
    SetNotificationFilter(initialNotificationFilter);
}

void LocalContextorControl::RequireJoined() const {
    if (!joined_) {
        throw EContextorError(
            QStringLiteral("This program has not joined the shared context (Run first)."));
    }
}

void LocalContextorControl::StartContextChange() {
    RequireJoined();
    Request(ContextWire::Message(ContextWire::Op::Start));
}

void LocalContextorControl::EndContextChange(bool commit, const IContextItemCollection& items) {
    RequireJoined();
    CheckContextItems(items);
    QCborMap end = ContextWire::Message(ContextWire::Op::End);
    end.insert(QStringLiteral("commit"), commit);
    // The items go along even when commit is false, because the manager's End closes the
    // connection on a message without a valid item list.
    end.insert(QStringLiteral("items"), ContextWire::ItemsToCbor(items));
    Request(end);
}

IContextItemCollection LocalContextorControl::CurrentContext() {
    RequireJoined();
    const QCborMap answer = Request(ContextWire::Message(ContextWire::Op::Get));
    const std::optional<IContextItemCollection> items =
        ContextWire::ItemsFromCbor(answer.value(QStringLiteral("items")));
    if (!items) {
        throw EContextorError(
            QStringLiteral("The shared-context manager sent context items that are not valid."));
    }
    return *items;
}

// Messages carry no number to match answers by, so one request is open at a time and the first
// frame that is not a committed change is its answer. Leftover replies are cleared first for the
// same reason.
QCborMap LocalContextorControl::Request(const QCborMap& message) {
    if (socket_.state() != QLocalSocket::ConnectedState) {
        throw EContextorError(
            QStringLiteral("The connection to the shared-context manager is "
                           "closed; the manager may have ended."));
    }
    replies_.clear();
    answered_ = false;
    socket_.write(ContextWire::Frame(message));
    socket_.flush();
    const QDeadlineTimer deadline(AnswerLimitMs);
    while (replies_.empty()) {
        // Reads before waiting, since waitForReadyRead waits for new data and would not report
        // bytes already buffered. Replies are tested before the connection's state, so a refusal
        // that the manager sends just before closing is still received.
        ReadFrames();
        if (!replies_.empty()) {
            break;
        }
        if (reader_.Failed() || socket_.state() != QLocalSocket::ConnectedState) {
            throw EContextorError(
                QStringLiteral("The shared-context manager closed the connection without an "
                               "answer."));
        }
        if (deadline.hasExpired()) {
            // Without the abort, a late answer would be taken as the reply to the next request.
            socket_.abort();
            throw EContextorError(
                QStringLiteral("The shared-context manager did not answer within %1 s.")
                    .arg(AnswerLimitMs / 1000));
        }
        socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    const QCborMap answer = replies_.front();
    replies_.pop_front();
    // Set before the error test, because Run must see a refusal as an answer too.
    answered_ = true;
    if (answer.value(QStringLiteral("op")).toString() == ContextWire::Op::Error) {
        const std::optional<QString> reason =
            ContextWire::TextField(answer, QStringLiteral("message"), 1024);
        throw EContextorError(reason && !reason->isEmpty()
                                  ? *reason
                                  : QStringLiteral("The shared-context manager refused."));
    }
    return answer;
}

void LocalContextorControl::ReadFrames() {
    reader_.Feed(socket_.readAll());
    while (std::optional<QCborMap> frame = reader_.Next()) {
        if (frame->value(QStringLiteral("op")).toString() != ContextWire::Op::Committed) {
            replies_.push_back(*frame);
            continue;
        }
        // A change whose items cannot be decoded is passed over without an error.
        if (std::optional<IContextItemCollection> items =
                ContextWire::ItemsFromCbor(frame->value(QStringLiteral("items")))) {
            notifications_.push_back(*items);
        }
    }
    if (!notifications_.empty()) {
        // Reported from the event loop, never in the middle of a call.
        QTimer::singleShot(0, this, &LocalContextorControl::DeliverNotifications);
    }
}

// A handler may call back into this control or run an event loop, which can lead here again. The
// inner call returns at once and the outer loop picks up what was added, so changes are reported
// in order and not nested. Several timers may be pending; the first empties the queue and the rest
// find nothing.
void LocalContextorControl::DeliverNotifications() {
    if (delivering_) {
        return;
    }
    delivering_ = true;
    while (!notifications_.empty()) {
        const IContextItemCollection items = notifications_.front();
        notifications_.pop_front();
        ReportCommitted(items);
    }
    delivering_ = false;
}

// Does not go through CreateContextorControl, so an installed factory has no influence here. If
// Run throws, the control is freed and the error reaches the caller.
std::unique_ptr<TContextorControl> JoinDesktopContext(const QString& applicationLabel) {
    auto control = std::make_unique<LocalContextorControl>();
    control->Run(applicationLabel, QString(), true, QStringLiteral("*"));
    return control;
}
