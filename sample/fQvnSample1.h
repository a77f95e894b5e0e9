#pragma once

#include <QString>
#include <QWidget>

#include "linkor/sample/SamplePhrases.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TContextorControl;
class TRPCLinkor;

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
    TRPCLinkor* RPCL;

    // Signs on to the authenticating server, takes a visitor token, and signs
    // on to the remote server with the key phrase and the token.
    void DoConnection(const QString& keyPhrase);

  private:
    void CreateControls();
    void CreateComponent();
    void SetTabOrder();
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
    // Runs a button's action; a failure ends it and goes to the application's
    // error handler.
    void Guarded(void (TForm1::*action)());

    SamplePhrases phrases_;
    TContextorControl* sharedContext_ = nullptr;
};
