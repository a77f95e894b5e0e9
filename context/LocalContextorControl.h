#pragma once

#include <QCborMap>
#include <QLocalSocket>
#include <QObject>
#include <deque>

#include "linkor/context/ContextWire.h"
#include "linkor/context/TContextorControl.h"

// The control of the desktop's context manager, linkor-context, over its
// local socket. Run connects, starting the manager when none runs yet, checks
// that the manager runs as the same user, and joins. Calls wait for the
// manager's answer within a limit; committed changes of other programs arrive
// in the event loop as OnCommitted.
class LocalContextorControl : public QObject, public TContextorControl {
    Q_OBJECT
  public:
    explicit LocalContextorControl(QObject* parent = nullptr);
    ~LocalContextorControl() override;

    void Run(const QString& applicationLabel, const QString& passcode, bool survey,
             const QString& initialNotificationFilter) override;
    void StartContextChange() override;
    void EndContextChange(bool commit, const IContextItemCollection& items) override;
    IContextItemCollection CurrentContext() override;

    // The manager program to start: LINKOR_CONTEXT_MANAGER when set, else
    // linkor-context beside this program (or in the build tree's context/
    // folder), else on the PATH.
    static QString ManagerProgram();

  private:
    void Connect();
    bool TryConnect();
    void StartManager();
    QCborMap Request(const QCborMap& message);
    void ReadFrames();
    void DeliverNotifications();
    void RequireJoined() const;

    QLocalSocket socket_;
    ContextWire::FrameReader reader_;
    std::deque<QCborMap> replies_;
    std::deque<IContextItemCollection> notifications_;
    bool joined_ = false;
    bool answered_ = false;
    bool delivering_ = false;
};

inline constexpr char ContextManagerVariable[] = "LINKOR_CONTEXT_MANAGER";
