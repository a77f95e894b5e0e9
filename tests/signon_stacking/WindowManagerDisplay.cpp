/*
 * Runs a private X display with a window manager on it, and follows the order in which that
 * manager stacks its windows. The server comes first, because its display number goes into the
 * DISPLAY variable, from which the programs started later learn where to connect. The manager
 * counts as started once xprop shows its mark on the root window. The stacking watcher works apart
 * from this: it keeps one xprop running, turns each line it prints into a list of window ids, and
 * waits in a Qt event loop until a given window is last.
 */
#include "tests/signon_stacking/WindowManagerDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

// Handed to each spawned program, which is how they get the variables set here with qputenv.
extern char** environ;

namespace {

constexpr int StartLimitMs = 20000;
constexpr int StopLimitMs = 5000;

// Starts a program with its standard output on outFd (-1: discarded) and its
// standard error discarded; -1 when it could not be started.
pid_t Spawn(const QStringList& arguments, int outFd) {
    // The words are all stored before any pointer to them is taken, since a growing vector moves
    // its strings and would leave earlier pointers dangling.
    std::vector<std::string> words;
    for (const QString& argument : arguments) {
        words.push_back(argument.toStdString());
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        // The duplicate on standard output stays open in the child, while the pipe's own
        // descriptors close there because they are opened with O_CLOEXEC.
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Ends a program we started: politely, then for certain after a bound.
void EndProcess(pid_t& pid) {
    // Also keeps kill from being called with 0 or -1, which would signal a whole group of
    // processes.
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    const QDeadlineTimer deadline(StopLimitMs);
    // Zero means still running. The child's pid, or -1 when there is no such child left, ends the
    // loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        poll(nullptr, 0, 10);
    }
    // Makes a second call for the same program do nothing.
    pid = -1;
}

// Collects the exit status if the program has just ended. Later calls then get -1, which also
// counts as exited.
bool Exited(pid_t pid) {
    return waitpid(pid, nullptr, WNOHANG) != 0;
}

// Reads the program's output from fd until a line holds what is looked for;
// false when the program ended or the deadline passed first.
bool ReadUntil(int fd, pid_t pid, const QByteArray& wanted, const QDeadlineTimer& deadline,
               QByteArray& seen) {
    char buffer[512];
    while (!deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of at most 100 ms, so that a program that ends silently is noticed well
        // before the deadline.
        const int ready =
            poll(&p, 1, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
        if (ready > 0) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            // Zero is the end of the output, which comes only when no process holds the write end
            // any more.
            if (got <= 0) {
                return false;
            }
            seen.append(buffer, got);
            // Searches all that was read so far, as the text may be split over two reads.
            if (seen.contains(wanted)) {
                return true;
            }
        } else if (ready < 0 && errno != EINTR) {
            return false;
        } else if (Exited(pid)) {
            return false;
        }
    }
    return false;
}

// Owns both ends of a pipe and closes them when it goes out of scope. An end that is -1 is not
// open, which is also the state when pipe2 fails.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        CloseWrite();
        if (read >= 0) {
            close(read);
        }
    }
    void CloseWrite() {
        if (write >= 0) {
            close(write);
            write = -1;
        }
    }
    // A copy would close the same descriptors a second time.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

}  // namespace

WindowManagerDisplay::~WindowManagerDisplay() {
    Stop();
}

// Empty when all are found, otherwise a text such as "Xvfb (package xvfb), xprop (package
// x11-utils)".
QString WindowManagerDisplay::MissingPrograms() {
    QStringList missing;
    const struct {
        const char* program;
        const char* package;
    } needed[] = {{"Xvfb", "xvfb"}, {"openbox", "openbox"}, {"xprop", "x11-utils"}};
    for (const auto& n : needed) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(n.program)).isEmpty()) {
            missing << QStringLiteral("%1 (package %2)")
                           .arg(QLatin1String(n.program), QLatin1String(n.package));
        }
    }
    return missing.join(QStringLiteral(", "));
}

bool WindowManagerDisplay::Start() {
    // The manager is not tried without a server. After a failure, error_ tells which part failed,
    // and what already runs is ended by Stop.
    return StartServer() && StartWindowManager();
}

bool WindowManagerDisplay::StartServer() {
    // The server picks a free display number itself and writes it when it is
    // ready for clients.
    Pipe number;
    server_ =
        Spawn({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QString::number(STDOUT_FILENO),
               QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
               QStringLiteral("0"), QStringLiteral("1280x1024x24")},
              number.write);
    // The parent's copy must go, or the read end would never report the end of output if the
    // server dies.
    number.CloseWrite();
    if (server_ < 0) {
        error_ = QStringLiteral("Xvfb could not be started");
        return false;
    }
    QByteArray seen;
    // Waiting for the newline ensures that the whole number has arrived, not just its first digit.
    if (!ReadUntil(number.read, server_, "\n", QDeadlineTimer(StartLimitMs), seen)) {
        error_ = QStringLiteral("Xvfb did not tell its display number in time");
        return false;
    }
    // For example, "99" and a newline become ":99".
    display_ = QLatin1Char(':') + QString::fromLatin1(seen.trimmed());
    qputenv("DISPLAY", display_.toLatin1());
    return true;
}

bool WindowManagerDisplay::StartWindowManager() {
    // Its settings and cache stay in a directory of the test's own.
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home_.filePath(QStringLiteral("cache")).toLocal8Bit());
    windowManager_ = Spawn({QStringLiteral("openbox"), QStringLiteral("--sm-disable")}, -1);
    if (windowManager_ < 0) {
        error_ = QStringLiteral("openbox could not be started");
        return false;
    }
    // The manager is in charge once it has named itself on the root window.
    // All of the root's properties are followed: asked for by name, one that
    // does not exist yet ends xprop at once.
    Pipe watch;
    pid_t spy = Spawn({QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("-spy")},
                      watch.write);
    watch.CloseWrite();
    QByteArray seen;
    const bool ready = spy > 0 && ReadUntil(watch.read, spy, "_NET_SUPPORTING_WM_CHECK(WINDOW)",
                                            QDeadlineTimer(StartLimitMs), seen);
    // With -spy, xprop does not end by itself, so it is stopped whether or not the manager
    // appeared.
    EndProcess(spy);
    if (!ready || Exited(windowManager_)) {
        error_ = QStringLiteral("openbox did not take charge of display %1 in time").arg(display_);
        return false;
    }
    return true;
}

void WindowManagerDisplay::Stop() {
    // The manager goes first, as it is a client of the server.
    EndProcess(windowManager_);
    EndProcess(server_);
}

StackingOrder::StackingOrder() {
    spy_.setProgram(QStringLiteral("xprop"));
    spy_.setArguments({QStringLiteral("-root"), QStringLiteral("-spy"),
                       QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    spy_.start();
    spy_.waitForStarted(StartLimitMs);
}

// Waits for xprop to end after killing it, so the process object is not destroyed while its
// program still runs.
StackingOrder::~StackingOrder() {
    spy_.kill();
    spy_.waitForFinished(StopLimitMs);
}

void StackingOrder::ReadLines() {
    pending_.append(spy_.readAllStandardOutput());
    qsizetype end;
    // Only whole lines are taken; the rest stays in pending_ for the next call. Each line is a
    // full list that replaces the one before, so the last line read counts.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        // _NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600009
        QList<quintptr> order;
        const qsizetype hash = line.indexOf('#');
        // A line without ids leaves the order empty, and then no window is on top.
        if (hash >= 0) {
            for (const QByteArray& id : line.mid(hash + 1).split(',')) {
                bool ok = false;
                // Base 16 accepts the 0x prefix, so "0x400007" gives 4194311.
                const quintptr window = id.trimmed().toULongLong(&ok, 16);
                if (ok) {
                    order.append(window);
                }
            }
        }
        order_ = order;
    }
}

bool StackingOrder::WaitUntilOnTop(quintptr window, int milliseconds) {
    // Takes in output that has already arrived, for which no further signal may come.
    ReadLines();
    const auto onTop = [&] { return !order_.isEmpty() && order_.last() == window; };
    if (onTop()) {
        return true;
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // With the loop as context, the connection ends with it, so the lambda cannot run after the
    // locals it refers to are gone.
    QObject::connect(&spy_, &QProcess::readyReadStandardOutput, &loop, [&] {
        ReadLines();
        if (onTop()) {
            loop.quit();
        }
    });
    // Without xprop no new order can arrive, so the wait ends early.
    QObject::connect(&spy_, &QProcess::finished, &loop, &QEventLoop::quit);
    limit.start(milliseconds);
    // Events are handled during the wait, so the application's windows can still be shown and
    // painted.
    loop.exec();
    // Checked afresh, because the loop may have ended by a match, the time limit or the end of
    // xprop.
    return onTop();
}

QString StackingOrder::Describe() const {
    QStringList ids;
    for (quintptr window : order_) {
        ids << QStringLiteral("0x%1").arg(window, 0, 16);
    }
    return QStringLiteral("stacking, bottom to top: ") + ids.join(QStringLiteral(", "));
}
