#pragma once

#include <QObject>
#include <QThread>
#include <memory>

#include "linkor/context/PasscodeTrust.h"

// Checks passcodes against the trusted verifiers on a thread of its own, so
// that the slow hash never holds up the thread that serves the connections.
// Check is called on the owner's thread; Checked arrives there, queued.
class PasscodeChecker : public QObject {
    Q_OBJECT
  public:
    explicit PasscodeChecker(PasscodeTrust trust, QObject* parent = nullptr);
    ~PasscodeChecker() override;

    void Check(quint64 ticket, const QString& passcode);

  signals:
    void Checked(quint64 ticket, bool trusted);

  private:
    QThread thread_;
    // Lives on thread_; reached only through queued calls, and deleted once
    // the thread has ended.
    std::unique_ptr<QObject> worker_;
    const PasscodeTrust trust_;
};
