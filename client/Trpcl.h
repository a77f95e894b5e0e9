#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "linkor/base/Export.h"
#include "linkor/base/Params.h"
#include "linkor/client/KeepAliveSchedule.h"
#include "linkor/client/LoginRecords.h"
#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/wire/TlsSettings.h"

class QTimer;

class ELinkorError;
class IContextItemCollection;
class TContextorControl;
class TZQRWinsock;
class AsyncCallQueue;
class CallRunner;
class EventLoopCalls;
class TRPCLinkorReply;
template <typename T>
class CallSteps;

// The component's enumerations, known to Qt's meta-object system so that a
// property of theirs is set by name ("semQuiet") through setProperty or QML.
namespace LinkorEnums {
Q_NAMESPACE_EXPORT(LINKOR_EXPORT)
// How failures reach the caller when no OnRPCLFailure handler is set.
enum class TShowErrorMsgs { semRaise, semQuiet };
Q_ENUM_NS(TShowErrorMsgs)
// Whether the connection goes through an SSH tunnel, and whose client makes it.
enum class TSecure { secureNone, secureAttachmate, securePlink };
Q_ENUM_NS(TSecure)
}  // namespace LinkorEnums
using TShowErrorMsgs = LinkorEnums::TShowErrorMsgs;
using TSecure = LinkorEnums::TSecure;

class TRPCLinkor;
using TOnRPCLFailure = std::function<void(TRPCLinkor& RPCLinkor)>;
using TOnPulseError = std::function<void(TRPCLinkor& RPCLinkor, const QString& ErrorText)>;
using TNotifyEvent = std::function<void(TRPCLinkor& Sender)>;

// The shared user context's item names and the values last seen.
struct CCOWLogonItems {
    QString LogonIDName, LogonIDValue;
    QString LogonName, LogonNameValue;
    QString LogonZeid, LogonZeidValue;
};

// The call component: connects to the server's listener, signs the user on,
// and calls remote procedures with numbered parameters; results come back as
// lines of text. Connecting happens on the first call or on writing
// Connected; failures go to OnRPCLFailure, else are raised (semRaise), else
// dropped, with the text always in RPCLError.
class LINKOR_EXPORT TRPCLinkor : public QObject {
    Q_OBJECT
    // The stored settings, for Qt's property system and tools; each tells of
    // its changes.
    Q_PROPERTY(bool ClearParameters READ ClearParameters WRITE SetClearParameters NOTIFY
                   clearParametersChanged)
    Q_PROPERTY(bool ClearResults READ ClearResults WRITE SetClearResults NOTIFY clearResultsChanged)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected NOTIFY connectedChanged)
    Q_PROPERTY(bool DebugMode READ DebugMode WRITE SetDebugMode NOTIFY debugModeChanged)
    Q_PROPERTY(int ListenerPort READ ListenerPort WRITE SetListenerPort NOTIFY listenerPortChanged)
    Q_PROPERTY(QStringList Results READ Results WRITE SetResults NOTIFY resultsChanged)
    Q_PROPERTY(QString RemoteProcedure READ RemoteProcedure WRITE SetRemoteProcedure NOTIFY
                   remoteProcedureChanged)
    Q_PROPERTY(QString RpcVersion READ RpcVersion WRITE SetRpcVersion NOTIFY rpcVersionChanged)
    Q_PROPERTY(QString Server READ Server WRITE SetServer NOTIFY serverChanged)
    Q_PROPERTY(bool KernelLogIn READ KernelLogIn WRITE SetKernelLogIn NOTIFY kernelLogInChanged)
    Q_PROPERTY(LinkorEnums::TShowErrorMsgs ShowErrorMsgs READ ShowErrorMsgs WRITE SetShowErrorMsgs
                   NOTIFY showErrorMsgsChanged)
    Q_PROPERTY(LinkorEnums::TSecure UseSecureConnection READ UseSecureConnection WRITE
                   SetUseSecureConnection NOTIFY useSecureConnectionChanged)
    Q_PROPERTY(bool SSHHide READ SSHHide WRITE SetSSHHide NOTIFY sshHideChanged)

  public:
    explicit TRPCLinkor(QObject* AOwner = nullptr);
    ~TRPCLinkor() override;

    // Stored settings.
    bool ClearParameters() const { return FClearParameters; }
    virtual void SetClearParameters(bool value);
    bool ClearResults() const { return FClearResults; }
    virtual void SetClearResults(bool value);
    bool Connected() const { return FConnected; }
    virtual void SetConnected(bool value);
    bool DebugMode() const { return FDebugMode; }
    void SetDebugMode(bool value);
    int ListenerPort() const { return FListenerPort; }
    void SetListenerPort(int value);
    QStringList& Results() { return FResults; }
    const QStringList& Results() const { return FResults; }
    virtual void SetResults(const QStringList& value);
    const QString& RemoteProcedure() const { return FRemoteProcedure; }
    void SetRemoteProcedure(const QString& value);
    const QString& RpcVersion() const { return FRpcVersion; }
    void SetRpcVersion(const QString& value);
    const QString& Server() const { return FServer; }
    virtual void SetServer(const QString& value);
    bool KernelLogIn() const { return FKernelLogIn; }
    virtual void SetKernelLogIn(bool value);
    TShowErrorMsgs ShowErrorMsgs() const { return FShowErrorMsgs; }
    void SetShowErrorMsgs(TShowErrorMsgs value);
    // The login record in use: the component's own, or one the caller keeps
    // alive while it is set.
    TMervoLogin* LogIn() const { return FLogIn; }
    void SetLogIn(TMervoLogin* value);
    TSecure UseSecureConnection() const { return FUseSecureConnection; }
    void SetUseSecureConnection(TSecure value);
    bool SSHHide() const { return FSSHHide; }
    void SetSSHHide(bool value);

    // Fired after every call, before the parameters are cleared.
    TNotifyEvent OnRPCCall;
    TOnRPCLFailure OnRPCLFailure;
    TOnPulseError OnPulseError;

    // Access code and verify code joined by ";" for a silent sign-on.
    const QString& AccessVerifyCodes() const { return FAccessVerifyCodes; }
    void SetAccessVerifyCodes(const QString& value) { FAccessVerifyCodes = value; }
    TParams& Param() { return *FParam; }
    int Socket() const { return FSocket; }
    int RPCTimeLimit() const { return FRPCTimeLimit; }
    virtual void SetRPCTimeLimit(int value);
    const QString& CurrentContext() const { return FCurrentContext; }
    // The signed-on user; writing hands the record to the component.
    TMervoUser* User() const { return FUser.get(); }
    virtual void SetUser(std::unique_ptr<TMervoUser> value);
    const QString& RPCLError() const { return FRPCLError; }
    void SetRPCLError(const QString& value) { FRPCLError = value; }
    QString LinkorVersion() const;
    const QString& SecurityPhrase() const { return FSecurityPhrase; }
    void SetSecurityPhrase(const QString& value) { FSecurityPhrase = value; }
    const QString& OnCallResultStr() const { return FOnCallResultStr; }
    // The shared-context manager; belongs to the application.
    TContextorControl* Contextor() const { return FContextor; }
    void SetContextor(TContextorControl* value) { FContextor = value; }
    const QString& CCOWLogonIDName() const { return FCCOW.LogonIDName; }
    const QString& CCOWLogonIDValue() const { return FCCOW.LogonIDValue; }
    const QString& CCOWLogonName() const { return FCCOW.LogonName; }
    const QString& CCOWLogonNameValue() const { return FCCOW.LogonNameValue; }
    const QString& CCOWLogonZeid() const { return FCCOW.LogonZeid; }
    const QString& CCOWLogonZeidValue() const { return FCCOW.LogonZeidValue; }
    // The user in the shared context: its token (empty when there is none),
    // with the item values copied into the CCOW properties.
    QString GetCCOWtoken(TContextorControl* Contextor);
    // Whether a user was seen defined through the shared context.
    bool WasUserDefined() const { return FUserDefined; }
    // Whether the shared context has no signed-on user now.
    bool IsUserCleared();
    // Whether the proposed items name another user than the one recorded.
    bool IsUserContextPending(const IContextItemCollection& aContextItemCollection) const;
    const QString& SSHport() const { return FSSHport; }
    void SetSSHport(const QString& value) { FSSHport = value; }
    const QString& SSHUser() const { return FSSHUser; }
    void SetSSHUser(const QString& value) { FSSHUser = value; }
    const QString& SSHpw() const { return FSSHpw; }
    void SetSSHpw(const QString& value) { FSSHpw = value; }
    // The arguments the secure-connection options are read from at each new
    // connect; unset, the program's own command line.
    const std::optional<QStringList>& SecureOptionArguments() const {
        return FSecureOptionArguments;
    }
    void SetSecureOptionArguments(const QStringList& value) { FSecureOptionArguments = value; }
    // How this component's connections are encrypted; unset, the process's
    // settings (by default the machine's) as they are at each connect.
    TlsSettings Tls() const;
    void SetTls(std::optional<TlsSettings> value) { FTls = std::move(value); }
    int IPsecSecurity() const { return FIPsecSecurity; }
    void SetIPsecSecurity(int value) { FIPsecSecurity = value; }
    int IPprotocol() const { return FIPprotocol; }
    void SetIPprotocol(int value) { FIPprotocol = value; }
    const QString& FedoToken() const { return FFedoToken; }
    void SetFedoToken(const QString& value) { FFedoToken = value; }
    const QString& FedoSECID() const { return FFedoSECID; }
    void SetFedoSECID(const QString& value) { FFedoSECID = value; }
    const QString& FedoADUPN() const { return FFedoADUPN; }
    void SetFedoADUPN(const QString& value) { FFedoADUPN = value; }
    const QString& FedoLogonName() const { return FFedoLogonName; }
    void SetFedoLogonName(const QString& value) { FFedoLogonName = value; }

    // The four call forms, which scripts and QML reach by name too
    // (QMetaObject::invokeMethod); lstCall's lines also come back as the
    // result of its form without an argument.
    Q_INVOKABLE virtual void Call();
    virtual void lstCall(QStringList& OutputBuffer);
    Q_INVOKABLE QStringList lstCall();
    Q_INVOKABLE virtual QString strCall();
    Q_INVOKABLE virtual QString pchCall();

    // The call without waiting: the procedure, version and parameters are
    // taken now, the request goes out in its turn, and the reply is read
    // through the event loop. `timeLimitSeconds` (1 and up) bounds this call
    // alone; 0 takes RPCTimeLimit. OnRPCCall, callFinished, Results (as
    // after Call) and the parameters behave as after a blocking call; a
    // failure goes to the reply's failed, to failed and to RPCLError, and is
    // never raised.
    TRPCLinkorReply* asyncCall(int timeLimitSeconds = 0);
    // Connects without waiting, in its turn among the calls: the reply
    // finishes, with no lines, once the component is connected (at once in
    // the next turn when it is already); the sign-on's windows stay modal.
    // A failure goes where an asyncCall's goes.
    TRPCLinkorReply* asyncConnect();
    // Calls started and not yet finished, the running one included.
    bool AsyncCallsPending() const;
    int AsyncCallsWaiting() const;
    // Asks the server for the application context; true when it agreed.
    Q_INVOKABLE virtual bool CreateContext(const QString& strContext);

    // The keep-alive: SendPulse runs on the timer, paused during every call.
    Q_INVOKABLE virtual void SendPulse();
    int KeepAliveInterval() const { return FKeepAlive.Interval(); }
    void SetKeepAliveInterval(int milliseconds) { FKeepAlive.SetInterval(milliseconds); }
    bool KeepAliveActive() const { return FKeepAlive.IsActive(); }
    // After each sign-on: the user's details, the IP version, the keep-alive
    // interval from the server. The steps are the same, their calls made by
    // the runner (the sign-on's steps await them).
    void ReadLinkorInfo();
    CallSteps<void> ReadLinkorInfoSteps(CallRunner& runner);

    // Loading from stored settings: a Connected value written meanwhile is
    // ignored, and not applied by Loaded.
    bool Loading() const { return FLoading; }
    void SetLoading(bool value) { FLoading = value; }
    virtual void Loaded();

    // The transport session; its header is the library's own.
    TZQRWinsock& Transport() { return *FTransport; }
    // Whether the connection stopped answering: a call timed out or was
    // given up, and its reply may still arrive.
    bool Stalled() const;
    bool IsConnecting() const { return FConnecting; }

  signals:
    // Alongside the events, which behave as they do without them: after every
    // call, the sign-on's own too, with its result text (before the
    // parameters are cleared, as OnRPCCall fires), with the
    // text of every failure before it is routed, with the text of a failed
    // keep-alive pulse, and when the connection state changes.
    void callFinished(const QString& result);
    void failed(const QString& errorText);
    void pulseError(const QString& errorText);
    void connectedChanged(bool connected);
    // One for each stored setting, when its value changes (Results also
    // after every call that fills them).
    void clearParametersChanged(bool value);
    void clearResultsChanged(bool value);
    void debugModeChanged(bool value);
    void listenerPortChanged(int value);
    void resultsChanged();
    void remoteProcedureChanged(const QString& value);
    void rpcVersionChanged(const QString& value);
    void serverChanged(const QString& value);
    void kernelLogInChanged(bool value);
    void showErrorMsgsChanged(LinkorEnums::TShowErrorMsgs value);
    void useSecureConnectionChanged(LinkorEnums::TSecure value);
    void sshHideChanged(bool value);

  protected:
    void connectNotify(const QMetaMethod& signal) override;

  private:
    // Tests set limits below the 30 s minimum through it.
    friend struct ShortTimeLimit;

    // One remote call, its result decoded once: appended to `lines` as
    // result lines when given (lstCall, Call), else returned as the whole
    // text (pchCall, strCall). The lines are written over the strings of
    // `reusable` where they fit.
    QString RunCall(QStringList* lines, QStringList* reusable = nullptr);
    // Tells of the results a Call left, unless nothing ever listened.
    void NotifyResultsAfterCall();

    void SetConnectedState(bool value);
    void ReadMachineSettings();
    // Connects and routes what failed.
    void Connect();
    // Connects and hands back what failed, unrouted (null on success).
    std::exception_ptr TryConnect();
    // The connect of a call carried by the event loop where the loop cannot
    // carry the connect itself: as writing Connected true, but the failure
    // comes back to the caller, who reports it on the call alone.
    std::exception_ptr ConnectForQueue();
    // Notes where a new connection goes; a new server forgets the last one's
    // tokens and security.
    void NoteConnectTarget();
    void OpenConnection();
    // The part of a connect after the session is open: the sign-on and what
    // follows it; the same as steps whose calls the runner makes.
    void SignOnConnection(int socket);
    CallSteps<void> SignOnConnectionSteps(int socket, CallRunner& runner);
    CallSteps<bool> CreateContextSteps(QString strContext, CallRunner& runner);
    // What comes before the session is opened: the debug notice, the
    // secure-connection options and the tunnel they ask for, the TLS
    // settings; leaves where to connect.
    void PrepareConnection(QString& address, int& port);
    // A connect whose session the event loop opens, in three parts. Begin
    // makes the preparations (its windows modal, the tunnel's start waiting
    // with the thread's events going) and leaves where to connect; it returns
    // false when this connect must take the other road (a shared connection
    // to rejoin, another sign-on running) and raises what failed, the
    // connect abandoned. Finish signs on over the open session, its calls
    // made by the runner, and tells `ended` what failed, the connect
    // abandoned; Abandon ends one that failed or was given up before its
    // session was open, AbandonSignOn one given up between two calls of its
    // sign-on, once the runner and its steps are gone.
    bool BeginEventLoopConnect(QString& address, int& port);
    void FinishEventLoopConnect(int socket, EventLoopCalls& runner,
                                std::function<void(const std::exception_ptr&)> ended);
    void AbandonEventLoopConnect();
    void AbandonEventLoopSignOn();
    // Another component's sign-on runs (they share the process's sign-on
    // state): a connect of the event loop waits for it to end, and is woken
    // from the event loop once it has.
    bool WaitsForAnotherSignOn() const;
    static void AfterSignOn(std::function<void()> wake);
    void Disconnect();
    void AbandonConnect(bool openedHere);
    // After a sign-on that did not come from the shared context: publish the
    // user there, so that the desktop's next program signs on silently.
    void HandOverToSharedContext();
    QString FetchContextorCredentials();
    void PublishUserContext(TContextorControl* control, const QString& token);
    void MarkSecureCaption(bool secure);
    QString FailureText(const ELinkorError& error) const;
    QString FailureText(const QString& message) const;
    // Routes a failure of any kind; returns true when it was handed to
    // OnRPCLFailure. Raised, it goes on as the kind it came as.
    bool RouteFailure(const ELinkorError& error);
    bool RouteFailure(std::exception_ptr failure);
    // Connects unless connected; false when the connect failed, its failure
    // routed already.
    bool EnsureConnected();
    void PulseFromTimer();
    // What a long result left for the next call to write over goes a moment
    // after the last call, when nothing calls meanwhile.
    void LetGoOfLongResultsSoon();
    void LetGoOfLongResults();

    bool FClearParameters = true;
    bool FClearResults = true;
    bool FConnected = false;
    bool FDebugMode = false;
    int FListenerPort = 9200;
    QStringList FResults;
    // Empty between calls: during Call it holds the last call's results,
    // whose strings the new lines are written over.
    QStringList FSpareResults;
    // The last short result text handed out by strCall or pchCall; its
    // storage takes the next one's when the caller no longer shares it.
    QString FRecycledText;
    // The lines the last lstCall handed out, shared with the caller; their
    // strings take the next call's lines once the caller has let go of them.
    QStringList FSpareLines;
    // The size of the last call's reply data, in bytes.
    qsizetype FLastReplyBytes = 0;
    // Goes off a moment after the last long result (LetGoOfLongResultsSoon).
    QTimer* FLetGoOfLongResults = nullptr;
    // A reply's lines took blocks of the thread's pool since it let go last.
    bool FLinesInPool = false;
    // When the last long result came, in milliseconds of the steady clock.
    qint64 FLastLongResultMs = 0;
    // Set once anything connects to callFinished; until then no call needs
    // to ask whether something listens.
    std::atomic<bool> FCallFinishedConnected{false};
    // The same for resultsChanged, which every Call emits.
    std::atomic<bool> FResultsChangedConnected{false};
    QString FRemoteProcedure;
    QString FRpcVersion = QStringLiteral("0");
    QString FServer;
    bool FKernelLogIn = true;
    TShowErrorMsgs FShowErrorMsgs = TShowErrorMsgs::semRaise;
    std::unique_ptr<TMervoLogin> FOwnLogIn;
    TMervoLogin* FLogIn = nullptr;
    TSecure FUseSecureConnection = TSecure::secureNone;
    bool FSSHHide = false;
    QString FAccessVerifyCodes;
    std::unique_ptr<TParams> FParam;
    int FSocket = 0;
    int FRPCTimeLimit = 30;
    QString FCurrentContext;
    std::unique_ptr<TMervoUser> FUser;
    QString FRPCLError;
    QString FSecurityPhrase;
    QString FOnCallResultStr;
    TContextorControl* FContextor = nullptr;
    CCOWLogonItems FCCOW;
    bool FUserDefined = false;
    QString FSSHport, FSSHUser, FSSHpw;
    std::optional<QStringList> FSecureOptionArguments;
    std::optional<TlsSettings> FTls;
    int FIPsecSecurity = 0;
    int FIPprotocol = 0;
    QString FFedoToken, FFedoSECID, FFedoADUPN, FFedoLogonName;

    bool FConnecting = false;
    bool FLoading = false;
    // Counts the failures routed, so that a call can tell that its connect
    // reported one already.
    quint64 FFailuresRouted = 0;
    struct LastConnect {
        QString server;
        int port;
    };
    std::optional<LastConnect> FLastConnect;
    KeepAliveSchedule FKeepAlive{[this] { PulseFromTimer(); }};
    std::unique_ptr<TZQRWinsock> FTransport;

    friend class AsyncCallQueue;
    // Made on the first asyncCall; gone before the transport.
    std::unique_ptr<AsyncCallQueue> FAsyncCalls;
};
