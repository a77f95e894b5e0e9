#include "linkor/context/ContextManagerCore.h"

using namespace ContextLimits;

// Sizes count UTF-16 units, so a character outside the basic plane counts as two. An empty value
// passes, an empty name does not.
void CheckContextItems(const IContextItemCollection& items) {
    if (items.Count() > MaxItems) {
        throw EContextorError(
            QStringLiteral("A context change holds %1 items; at most %2 are allowed.")
                .arg(items.Count())
                .arg(MaxItems));
    }
    for (const IContextItem& item : items.Items()) {
        if (item.Name().isEmpty() || item.Name().size() > MaxNameLength) {
            throw EContextorError(
                QStringLiteral("A context item needs a name of 1 to %1 characters.")
                    .arg(MaxNameLength));
        }
        if (item.Value().size() > MaxValueLength) {
            throw EContextorError(
                QStringLiteral("The value of the context item \"%1\" is longer than %2 characters.")
                    .arg(item.Name())
                    .arg(MaxValueLength));
        }
    }
}

QString UntrustedPasscodeReason(const QString& applicationLabel) {
    return QStringLiteral(
               "The shared context does not trust the passcode of \"%1\"; the "
               "deployment's trusted passcodes must include it.")
        .arg(applicationLabel);
}

void ContextManagerCore::CheckJoin(const QString& applicationLabel) const {
    if (applicationLabel.isEmpty() || applicationLabel.size() > MaxLabelLength) {
        throw EContextorError(
            QStringLiteral("A program joins the shared context with a label of 1 to %1 characters.")
                .arg(MaxLabelLength));
    }
    if (participants_.size() >= MaxParticipants) {
        throw EContextorError(
            QStringLiteral("The shared context already has %1 participants; close a program and "
                           "try again.")
                .arg(MaxParticipants));
    }
}

ContextManagerCore::ParticipantId ContextManagerCore::Join(const QString& applicationLabel,
                                                           const QString& passcode) {
    CheckJoin(applicationLabel);
    const bool mayChange = !passcode.isEmpty();
    if (mayChange && (passcode.size() > MaxPasscodeLength || !trust_.Trusts(passcode))) {
        throw EContextorError(UntrustedPasscodeReason(applicationLabel));
    }
    return Admit(applicationLabel, mayChange);
}

ContextManagerCore::ParticipantId ContextManagerCore::Admit(const QString& applicationLabel,
                                                            bool mayChange) {
    CheckJoin(applicationLabel);
    const ParticipantId id = nextId_++;
    participants_.insert(id, Participant{applicationLabel, mayChange});
    return id;
}

void ContextManagerCore::Leave(ParticipantId id) {
    participants_.remove(id);
    abandoned_.remove(id);
    if (changing_ == id) {
        changing_.reset();
    }
}

const ContextManagerCore::Participant& ContextManagerCore::Joined(ParticipantId id) const {
    const auto found = participants_.constFind(id);
    if (found == participants_.constEnd()) {
        throw EContextorError(
            QStringLiteral("This program has not joined the shared context (Run first)."));
    }
    return *found;
}

void ContextManagerCore::StartChange(ParticipantId id) {
    const Participant& participant = Joined(id);
    if (!participant.mayChange) {
        throw EContextorError(
            QStringLiteral("\"%1\" joined the shared context without a trusted passcode and may "
                           "only read it.")
                .arg(participant.label));
    }
    if (changing_ && *changing_ != id) {
        throw EContextorError(
            QStringLiteral("Another program is changing the shared context; try again."));
    }
    abandoned_.remove(id);
    changing_ = id;
}

bool ContextManagerCore::AbandonChange(ParticipantId id, const QString& reason) {
    if (changing_ != id) {
        return false;
    }
    changing_.reset();
    abandoned_.insert(id, reason);
    return true;
}

void ContextManagerCore::EndChange(ParticipantId id, bool commit,
                                   const IContextItemCollection& items) {
    Joined(id);
    if (const auto abandoned = abandoned_.constFind(id); abandoned != abandoned_.constEnd()) {
        const QString reason = *abandoned;
        abandoned_.erase(abandoned);
        throw EContextorError(reason);
    }
    if (changing_ != id) {
        throw EContextorError(
            QStringLiteral("No change of the shared context was started (StartContextChange)."));
    }
    if (commit) {
        CheckContextItems(items);
    }
    changing_.reset();
    if (!commit) {
        return;
    }
    current_ = items;
    if (!OnCommitted) {
        return;
    }
    const QList<ParticipantId> others = participants_.keys();
    for (ParticipantId other : others) {
        if (other != id && participants_.contains(other)) {
            OnCommitted(other, current_);
        }
    }
}

TContextPrivilege ContextManagerCore::Privilege(ParticipantId id) const {
    const auto found = participants_.constFind(id);
    if (found == participants_.constEnd()) {
        return TContextPrivilege::None;
    }
    return found->mayChange ? TContextPrivilege::Set : TContextPrivilege::Get;
}
