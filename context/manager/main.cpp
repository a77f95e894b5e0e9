// linkor-context: the context manager of one desktop session. Programs start
// it on demand; it ends when the last of them has left.
//
//   linkor-context                 serve the session's shared context
//   linkor-context --hash-passcode read a passcode from standard input and
//                                  print the verifier a deployment stores
//                                  among its trusted passcodes
#include <unistd.h>

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "context/PasscodeTrust.h"
#include "context/manager/ContextManagerServer.h"

namespace {

constexpr qsizetype MaxPasscodeInput = 1024;

int HashPasscode() {
    QTextStream input(stdin);
    const QString passcode = input.readLine(MaxPasscodeInput + 1);
    if (passcode.isEmpty() || passcode.size() > MaxPasscodeInput) {
        std::fprintf(stderr,
                     "linkor-context: give the passcode (1 to %d characters) as one line "
                     "on standard input.\n",
                     static_cast<int>(MaxPasscodeInput));
        return 2;
    }
    std::printf("%s\n", qUtf8Printable(PasscodeTrust::MakeVerifier(passcode)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments == QStringList{QStringLiteral("--hash-passcode")}) {
        return HashPasscode();
    }
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "usage: linkor-context [--hash-passcode]\n");
        return 2;
    }
    // Apart from the terminal of the program that started it, so that an
    // interrupt there does not end the context of every other program.
    setsid();

    const PasscodeTrust trust = PasscodeTrust::FromSettings();
    ContextManagerServer server(trust);
    switch (server.Listen()) {
        case ContextManagerServer::Start::AnotherRuns:
            return 0;
        case ContextManagerServer::Start::Failed:
            std::fprintf(stderr, "linkor-context: %s\n", qUtf8Printable(server.Error()));
            return 1;
        case ContextManagerServer::Start::Listening:
            break;
    }
    if (trust.Count() == 0) {
        std::fprintf(stderr,
                     "linkor-context: no trusted passcodes are set up; programs may read "
                     "the shared context but not change it.\n");
    }
    QObject::connect(&server, &ContextManagerServer::Finished, &app, &QCoreApplication::quit);
    return app.exec();
}
