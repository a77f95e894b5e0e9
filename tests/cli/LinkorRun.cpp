#include "tests/cli/LinkorRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>

Outcome Linkor::Start(const QStringList& arguments, const QString& codes,
                      const std::vector<Reply>& replies, const QByteArray& input,
                      bool withTerminal) {
    return Start(RunAs{arguments,
                       codes,
                       replies,
                       input,
                       withTerminal ? RunAs::Terminal::Controlling : RunAs::Terminal::None,
                       {}});
}

Outcome Linkor::Start(const RunAs& how) {
    const bool withTerminal = how.terminal != RunAs::Terminal::None;
    const bool whole = how.terminal == RunAs::Terminal::Whole;
    const std::vector<Reply>& replies = how.replies;
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (withTerminal && openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    const QByteArray slaveName(name);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LINKOR_ACCESS_VERIFY"));
    environment.remove(QStringLiteral("LINKOR_SERVER"));
    environment.remove(QStringLiteral("LINKOR_PORT"));
    if (!how.codes.isNull()) {
        environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"), how.codes);
    }
    for (const auto& [variable, value] : how.environment) {
        if (value.isEmpty()) {
            environment.remove(variable);
        } else {
            environment.insert(variable, value);
        }
    }
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([withTerminal, whole, slaveName] {
        setsid();
        if (withTerminal) {
            const int fd = ::open(slaveName.constData(), O_RDWR);
            if (whole) {
                for (int standard = 0; standard < 3; ++standard) {
                    ::dup2(fd, standard);
                }
            }
            if (fd > 2) {
                ::close(fd);
            }
        }
    });
    const QStringList& arguments = how.arguments;
    const QByteArray& input = how.input;
    process.start(QStringLiteral(LINKOR_CLI_PATH), arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "linkor did not start";
        return {};
    }
    if (slave >= 0) {
        ::close(slave);
    }
    process.write(input);
    process.closeWriteChannel();

    Outcome run;
    size_t next = 0;
    QDeadlineTimer deadline(30000);
    while (!process.waitForFinished(20) && !deadline.hasExpired()) {
        ReadTerminal(master, run.terminal, next, replies);
    }
    ReadTerminal(master, run.terminal, next, replies);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "linkor did not finish; terminal: " << run.terminal.constData();
    }
    if (master >= 0) {
        termios settings{};
        run.terminalEchoes = tcgetattr(master, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
        ::close(master);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

void Linkor::ReadTerminal(int master, QByteArray& seen, size_t& next,
                          const std::vector<Reply>& replies) {
    if (master < 0) {
        return;
    }
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof(buffer));
        if (n <= 0) {
            return;
        }
        seen.append(buffer, n);
    }
    static qsizetype answeredUpTo = 0;
    if (next == 0) {
        answeredUpTo = 0;
    }
    if (next < replies.size()) {
        const qsizetype at = seen.indexOf(replies[next].prompt, answeredUpTo);
        if (at >= 0) {
            answeredUpTo = at + replies[next].prompt.size();
            const QByteArray typed = replies[next].typed + '\n';
            (void)!::write(master, typed.constData(), static_cast<size_t>(typed.size()));
            ++next;
        }
    }
}

QStringList At(const Conversation& server, const QStringList& more) {
    return QStringList{"--server", "127.0.0.1", "--port", QString::number(server.Port())} + more;
}
