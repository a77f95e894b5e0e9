#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "linkor/context/ContextItems.h"
#include "linkor/context/PasscodeTrust.h"
#include "linkor/context/TContextorControl.h"

// Bounds on what a participant may hand the context.
namespace ContextLimits {
inline constexpr int MaxParticipants = 64;
inline constexpr int MaxItems = 64;
inline constexpr qsizetype MaxNameLength = 256;
inline constexpr qsizetype MaxValueLength = 8192;
inline constexpr qsizetype MaxLabelLength = 256;
inline constexpr qsizetype MaxPasscodeLength = 1024;
inline constexpr qsizetype MaxFilterLength = 1024;
}  // namespace ContextLimits

// The shared context of one desktop session: who takes part, the items last
// committed, and the one change in progress. A change becomes the context
// only when it is committed, all at once; a participant that leaves in the
// middle of a change leaves the context as it was. Participants with a
// trusted passcode may change it; the others may read it. Every refusal
// raises EContextorError with a reason a user can act on.
class ContextManagerCore {
  public:
    using ParticipantId = int;

    explicit ContextManagerCore(PasscodeTrust trust) : trust_(std::move(trust)) {}

    // Tells a participant of a change that another one committed.
    std::function<void(ParticipantId to, const IContextItemCollection& items)> OnCommitted;

    ParticipantId Join(const QString& applicationLabel, const QString& passcode);
    // The two halves of Join for a caller that checks the passcode itself
    // (off its own thread): the checks that need no passcode, and the entry.
    void CheckJoin(const QString& applicationLabel) const;
    ParticipantId Admit(const QString& applicationLabel, bool mayChange);
    void Leave(ParticipantId id);
    void StartChange(ParticipantId id);
    void EndChange(ParticipantId id, bool commit, const IContextItemCollection& items);
    // Ends the participant's change unfinished, as if it had ended it without
    // committing; its later end is refused with the reason. False when it was
    // not changing.
    bool AbandonChange(ParticipantId id, const QString& reason);
    std::optional<ParticipantId> Changing() const { return changing_; }
    TContextPrivilege Privilege(ParticipantId id) const;
    const IContextItemCollection& Current() const { return current_; }
    int ParticipantCount() const { return static_cast<int>(participants_.size()); }

  private:
    struct Participant {
        QString label;
        bool mayChange;
    };
    const Participant& Joined(ParticipantId id) const;

    PasscodeTrust trust_;
    QHash<ParticipantId, Participant> participants_;
    ParticipantId nextId_ = 1;
    std::optional<ParticipantId> changing_;
    QHash<ParticipantId, QString> abandoned_;
    IContextItemCollection current_;
};

// Raises EContextorError when the items break the bounds above.
void CheckContextItems(const IContextItemCollection& items);

// Why a join with a passcode that is not trusted is refused.
QString UntrustedPasscodeReason(const QString& applicationLabel);
