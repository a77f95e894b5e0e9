// linkor-context: the context manager of one desktop session. Programs start
// it on demand; it ends when the last of them has left.
//
//   linkor-context                      serve the session's shared context
//   linkor-context --trust-passcode NAME
//       read a passcode from standard input and store its verifier (a salted
//       slow hash, never the passcode) among the machine's trusted passcodes
//       under NAME, e.g. the label of the application that presents it
#ifndef _WIN32
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "linkor/base/MFunStr.h"
#include "linkor/context/PasscodeTrust.h"
#include "linkor/context/manager/ContextManagerServer.h"
#include "linkor/context/manager/ManagerLimits.h"

namespace {

constexpr qsizetype MaxPasscodeInput = 1024;
constexpr qsizetype MaxNameLength = 128;

int TrustPasscode(const QString& name) {
    if (name.isEmpty() || name.size() > MaxNameLength || name.contains(QLatin1Char('=')) ||
        name.contains(QLatin1Char('\\'))) {
        std::fprintf(stderr,
                     "linkor-context: name the passcode with 1 to %d characters, without "
                     "\"=\" or \"\\\".\n",
                     static_cast<int>(MaxNameLength));
        return 2;
    }
    QTextStream input(stdin);
    const QString passcode = input.readLine(MaxPasscodeInput + 1);
    if (passcode.isEmpty() || passcode.size() > MaxPasscodeInput) {
        std::fprintf(stderr,
                     "linkor-context: give the passcode (1 to %d characters) as one line "
                     "on standard input.\n",
                     static_cast<int>(MaxPasscodeInput));
        return 2;
    }
    const QString verifier = PasscodeTrust::MakeVerifier(passcode);
    WriteRegistryString(RegistryRoot::LocalMachine, TrustedPasscodesKey, name, verifier);
    if (ReadRegistryString(RegistryRoot::LocalMachine, TrustedPasscodesKey, name) != verifier) {
        std::fprintf(stderr, "linkor-context: the machine settings in %s cannot be written.\n",
                     qUtf8Printable(MachineRegistryDirectory()));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2 && arguments.first() == QStringLiteral("--trust-passcode")) {
        return TrustPasscode(arguments.at(1));
    }
    if (arguments.size() == 1 && (arguments.first() == QStringLiteral("--help") ||
                                  arguments.first() == QStringLiteral("-h"))) {
        std::fputs(
            "usage: linkor-context [--trust-passcode NAME < passcode]\n"
            "  without arguments: serve the shared context of this desktop session (programs\n"
            "  start it on demand; it ends when the last of them has left)\n"
            "  --trust-passcode NAME: read a passcode from standard input and trust it, under\n"
            "  NAME, to change the shared context (stores a salted slow hash, never the\n"
            "  passcode)\n",
            stdout);
        return 0;
    }
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "usage: linkor-context [--trust-passcode NAME < passcode]\n");
        return 2;
    }
#ifndef _WIN32
    // Apart from the terminal of the program that started it, so that an
    // interrupt there does not end the context of every other program.
    // (Windows: the program that starts it gives it no console of its own.)
    setsid();
#endif

    QString warnings;
    const ManagerLimits limits = ManagerLimits::FromEnvironment(&warnings);
    if (!warnings.isEmpty()) {
        std::fprintf(stderr, "linkor-context: %s", qUtf8Printable(warnings));
    }
    const PasscodeTrust trust = PasscodeTrust::FromSettings();
    ContextManagerServer server(trust, limits);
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
