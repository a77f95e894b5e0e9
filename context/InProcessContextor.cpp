/*
 * Connects controls within one process to a shared ContextManagerCore by direct calls, with no
 * socket or encoding between. Run joins the core and registers the control under its id; a commit
 * by one control then reaches the others through OnCommitted and that registration. Controls and
 * factories refer back to the manager, so it must outlive them.
 */
#include "linkor/context/InProcessContextor.h"

InProcessContextManager::InProcessContextManager(PasscodeTrust trust) : core_(std::move(trust)) {
    core_.OnCommitted = [this](ContextManagerCore::ParticipantId to,
                               const IContextItemCollection& items) {
        // An id without a registered control gives null and is skipped.
        if (InProcessContextorControl* control = joined_.value(to)) {
            control->ReportCommitted(items);
        }
    };
}

std::unique_ptr<InProcessContextorControl> InProcessContextManager::NewControl() {
    return std::make_unique<InProcessContextorControl>(*this);
}

ContextorFactory InProcessContextManager::Factory() {
    return [this]() -> std::unique_ptr<TContextorControl> { return NewControl(); };
}

InProcessContextorControl::~InProcessContextorControl() {
    if (id_ != 0) {
        // Unregistered so that later commits do not call a destroyed control; leaving the core
        // also drops a change still open.
        manager_.joined_.remove(id_);
        manager_.core_.Leave(id_);
    }
}

ContextManagerCore::ParticipantId InProcessContextorControl::Id() const {
    if (id_ == 0) {
        throw EContextorError(
            QStringLiteral("This program has not joined the shared context (Run first)."));
    }
    return id_;
}

void InProcessContextorControl::Run(const QString& applicationLabel, const QString& passcode,
                                    bool /*survey*/, const QString& initialNotificationFilter) {
    if (id_ != 0) {
        throw EContextorError(
            QStringLiteral("This control has joined the shared context already."));
    }
    // If Join throws, the id stays 0 and Run can be tried again.
    id_ = manager_.core_.Join(applicationLabel, passcode);
    manager_.joined_.insert(id_, this);
    SetPrivilege(manager_.core_.Privilege(id_));
    SetNotificationFilter(initialNotificationFilter);
}

void InProcessContextorControl::StartContextChange() {
    manager_.core_.StartChange(Id());
}

void InProcessContextorControl::EndContextChange(bool commit, const IContextItemCollection& items) {
    manager_.core_.EndChange(Id(), commit, items);
}

IContextItemCollection InProcessContextorControl::CurrentContext() {
    // Called for its check alone: reading before Run throws.
    Id();
    return manager_.core_.Current();
}
