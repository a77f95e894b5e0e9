#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include "tests/support/RegistrySandbox.h"

// A desktop session of its own for a test: a private runtime directory
// (XDG_RUNTIME_DIR), the manager program of this build, and a registry whose
// trusted passcodes hold the demo's one. The previous environment comes back
// afterwards.
class ContextSession {
  public:
    static inline const QString Passcode = QStringLiteral("QVN-CCOW-DEMO-PASSCODE");

    ContextSession();
    ~ContextSession();
    ContextSession(const ContextSession&) = delete;
    ContextSession& operator=(const ContextSession&) = delete;

    QString RuntimeDirectory() const { return runtime_.path(); }
    QString SocketPath() const;
    // Waits (bounded) until no manager listens in this session any more.
    bool WaitUntilManagerEnded() const;

  private:
    RegistrySandbox registry_;
    QTemporaryDir runtime_;
    QByteArray previousRuntime_;
    QByteArray previousManager_;
};
