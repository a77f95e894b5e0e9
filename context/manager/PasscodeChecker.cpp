#include "linkor/context/manager/PasscodeChecker.h"

#include <QMetaObject>

PasscodeChecker::PasscodeChecker(PasscodeTrust trust, QObject* parent)
    : QObject(parent), worker_(std::make_unique<QObject>()), trust_(std::move(trust)) {
    worker_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("passcode-check"));
    thread_.start();
}

PasscodeChecker::~PasscodeChecker() {
    thread_.quit();
    thread_.wait();
}

void PasscodeChecker::Check(quint64 ticket, const QString& passcode) {
    // trust_ is never written after construction, so both threads may read it.
    QMetaObject::invokeMethod(worker_.get(), [this, ticket, passcode] {
        const bool trusted = trust_.Trusts(passcode);
        QMetaObject::invokeMethod(
            this, [this, ticket, trusted] { emit Checked(ticket, trusted); }, Qt::QueuedConnection);
    });
}
