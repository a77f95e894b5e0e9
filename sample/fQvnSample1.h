#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "linkor/sample/SamplePhrases.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TContextorControl;
class TRPCLinkor;
class TRPCLinkorReply;

// The sample's main window: visitor sign-on across an authenticating and a
// remote server, and an echo through the remote server.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(const SamplePhrases& phrases, QWidget* parent = nullptr);
    ~TForm1() override;

    // The desktop's shared context, used for the sign-on to the
    // authenticating server; none signs on without it.
    void SetSharedContext(TContextorControl* contextor) { sharedContext_ = contextor; }

    QLabel* Label1;
    QLineEdit* AuthServer;
    QLabel* Label2;
    QLineEdit* AuthPort;
    QLabel* Label3;
    QLineEdit* RemoteServer;
    QLabel* Label4;
    QLineEdit* RemotePort;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label5;
    QLineEdit* edtPhrase;
    QPushButton* btnEcho;
    QLabel* lblEchoed;
    QLineEdit* edtReturned;
    QPushButton* btnTCPIP;
    QPushButton* btnM2M;
    QPushButton* btnDisconnect;
    QPushButton* btnHTTP;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label13;
    QLineEdit* edtProgram;
    QPushButton* btnStartProgram;
    // What "Start" started, or why it could not.
    QLabel* lblProgramStarted;
    // Shown while a connect or a call waits: what it waits for, a busy
    // indicator, and "Cancel", which ends the wait.
    QLabel* lblWaiting;
    QProgressBar* busyIndicator;
    QPushButton* btnCancel;
    TRPCLinkor* RPCL;

    // A connect or a call is on its way; the window goes on answering.
    bool Waiting() const { return !waitingFor_.isNull(); }

    // Signs on to the authenticating server, takes a visitor token, and signs
    // on to the remote server with the key phrase and the token.
    void DoConnection(const QString& keyPhrase);

  private:
    void CreateControls();
    void CreateComponent();
    void SetTabOrder();
    void CreateWaitControls();
    void btnTCPIPClick();
    void btnM2MClick();
    void btnHTTPClick();
    void btnEchoClick();
    void btnDisconnectClick();
    // Starts the program in edtProgram and hands it the signed-on connection.
    void btnStartProgramClick();
    // The phrase of the setting, or empty after saying why it cannot be used.
    QString UsablePhrase(const SamplePhraseSetting& setting);
    void SignedOnToRemoteServer();
    void ShowMessage(const QString& text);
    using Then = std::function<void(const QStringList& results)>;
    // Shows that the window waits for `reply` until it ends; then runs
    // `then` with its result lines. A failure goes to the error box, with
    // `where` (the server and port a connect went to) when given; a wait the
    // user cancelled ends without a word.
    void Await(TRPCLinkorReply* reply, const QString& what, Then then,
               const QString& where = QString());
    void EndWaiting();
    // Connects to `server` and `port` through the event loop, then runs `then`.
    void ConnectTo(const QString& server, int port, Then then);
    void AfterToken(const QString& keyPhrase, const QString& token);
    // Runs a button's action; a failure ends it and goes to the application's
    // error handler.
    void Guarded(void (TForm1::*action)());

    SamplePhrases phrases_;
    TContextorControl* sharedContext_ = nullptr;
    QPointer<TRPCLinkorReply> waitingFor_;
    // The buttons' states before the wait, given back after it.
    QList<QPair<QPointer<QWidget>, bool>> enabledBeforeWait_;
    bool cancelled_ = false;
};
