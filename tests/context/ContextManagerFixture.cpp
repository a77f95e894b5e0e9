/*
 * Points the process environment at a temporary runtime directory and the built manager program,
 * then takes the presence of the socket file as the sign that a manager is still there.
 */
#include "tests/context/ContextManagerFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include "linkor/base/MFunStr.h"
#include "linkor/context/LocalContextorControl.h"
#include "linkor/context/PasscodeTrust.h"

// The old values are read in the initializers, before the body overwrites them.
ContextSession::ContextSession()
    : previousRuntime_(qgetenv("XDG_RUNTIME_DIR")),
      previousManager_(qgetenv(ContextManagerVariable)) {
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv(ContextManagerVariable, LINKOR_CONTEXT_MANAGER_PATH);
    WriteRegistryString(RegistryRoot::LocalMachine, TrustedPasscodesKey,
                        QStringLiteral("LinkorLoginModule"), PasscodeTrust::MakeVerifier(Passcode));
}

ContextSession::~ContextSession() {
    qputenv("XDG_RUNTIME_DIR", previousRuntime_);
    qputenv(ContextManagerVariable, previousManager_);
}

QString ContextSession::SocketPath() const {
    return QDir(runtime_.path()).filePath(QStringLiteral("linkor-context"));
}

bool ContextSession::WaitUntilManagerEnded() const {
    const QDeadlineTimer deadline(10000);
    while (QFileInfo::exists(SocketPath()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Looks once more, so that running out of time gives false.
    return !QFileInfo::exists(SocketPath());
}
