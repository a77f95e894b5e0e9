#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <functional>
#include <memory>

#include "linkor/base/Exception.h"
#include "linkor/context/ContextItems.h"

// A failure of the context manager: not reachable, refused the participant,
// or refused a change.
class LINKOR_EXPORT EContextorError : public Exception {
  public:
    using Exception::Exception;
};

// What a participant may do with the context's items.
enum class TContextPrivilege { None, Get, Set };

// The control through which a program takes part in the desktop's shared
// context: it joins (Run), reads the current context, and changes it
// (StartContextChange, then EndContextChange). Every operation may raise
// EContextorError. OnCommitted tells of a change another participant
// committed; there is no survey, so OnPending and OnCanceled never fire.
class LINKOR_EXPORT TContextorControl {
  public:
    virtual ~TContextorControl() = default;
    TContextorControl(const TContextorControl&) = delete;
    TContextorControl& operator=(const TContextorControl&) = delete;

    // Joins as a participant. An empty passcode joins to read the context
    // only; a passcode that the manager does not trust is refused.
    virtual void Run(const QString& applicationLabel, const QString& passcode, bool survey,
                     const QString& initialNotificationFilter) = 0;
    virtual void StartContextChange() = 0;
    // Commits the items (they replace the context as a whole) or, with commit
    // false, drops the change started.
    virtual void EndContextChange(bool commit, const IContextItemCollection& items) = 0;
    virtual IContextItemCollection CurrentContext() = 0;

    // While suspended, committed changes of others are not reported.
    void Suspend() { FSuspended = true; }
    void Resume() { FSuspended = false; }
    bool Suspended() const { return FSuspended; }
    TContextPrivilege GetPrivilege() const { return FPrivilege; }
    // Answers a survey; without surveys there is nothing to answer.
    void SetSurveyResponse(bool /*accept*/, const QString& /*reason*/) {}
    const QString& NotificationFilter() const { return FNotificationFilter; }
    void SetNotificationFilter(const QString& value) { FNotificationFilter = value; }

    std::function<void(TContextorControl& sender)> OnPending;
    std::function<void(TContextorControl& sender, const IContextItemCollection& items)> OnCommitted;
    std::function<void(TContextorControl& sender)> OnCanceled;

  protected:
    TContextorControl() = default;
    void SetPrivilege(TContextPrivilege value) { FPrivilege = value; }
    // Reports another participant's committed change, unless suspended.
    void ReportCommitted(const IContextItemCollection& items);

  private:
    bool FSuspended = false;
    TContextPrivilege FPrivilege = TContextPrivilege::None;
    QString FNotificationFilter;
};

// Makes the control that the connect's hand-over creates, "owned by the
// application"; programs and tests choose the implementation. The default
// reaches the desktop's context manager, linkor-context.
using ContextorFactory = std::function<std::unique_ptr<TContextorControl>()>;
// Installs a factory (none puts the default back); returns the one before.
LINKOR_EXPORT ContextorFactory InstallContextorFactory(ContextorFactory factory);
LINKOR_EXPORT std::unique_ptr<TContextorControl> CreateContextorControl();

// An application's own Contextor: the desktop's context, joined with the
// application's label and no passcode, so it reads the context and hears of
// changes; the connect's hand-over publishes with the server's passcode.
// Raises EContextorError when the manager cannot be reached or refuses.
LINKOR_EXPORT std::unique_ptr<TContextorControl> JoinDesktopContext(
    const QString& applicationLabel);
