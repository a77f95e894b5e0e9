#pragma once

#include <QHash>
#include <memory>

#include "linkor/context/ContextManagerCore.h"
#include "linkor/context/TContextorControl.h"

class InProcessContextorControl;

// A shared context inside one process, with the same rules as the desktop's
// context manager: for tests, and for programs that share a user among
// their own components only. It must outlive its controls.
class InProcessContextManager {
  public:
    explicit InProcessContextManager(PasscodeTrust trust = PasscodeTrust());
    InProcessContextManager(const InProcessContextManager&) = delete;
    InProcessContextManager& operator=(const InProcessContextManager&) = delete;

    ContextManagerCore& Core() { return core_; }
    std::unique_ptr<InProcessContextorControl> NewControl();
    // A factory for InstallContextorFactory that makes controls of this context.
    ContextorFactory Factory();

  private:
    friend class InProcessContextorControl;
    ContextManagerCore core_;
    QHash<ContextManagerCore::ParticipantId, InProcessContextorControl*> joined_;
};

class InProcessContextorControl : public TContextorControl {
  public:
    explicit InProcessContextorControl(InProcessContextManager& manager) : manager_(manager) {}
    ~InProcessContextorControl() override;

    void Run(const QString& applicationLabel, const QString& passcode, bool survey,
             const QString& initialNotificationFilter) override;
    void StartContextChange() override;
    void EndContextChange(bool commit, const IContextItemCollection& items) override;
    IContextItemCollection CurrentContext() override;

  private:
    friend class InProcessContextManager;
    ContextManagerCore::ParticipantId Id() const;

    InProcessContextManager& manager_;
    ContextManagerCore::ParticipantId id_ = 0;
};
