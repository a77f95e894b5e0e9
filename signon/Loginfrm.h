#pragma once

#include <QDialog>
#include <QString>

#include "linkor/settings/SgnonCnf.h"
#include "linkor/signon/SignonWindowLook.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class SignonWindowLogic;
class TRPCLinkor;
class TZQRRichEdit;

// The sign-on window: the server's intro text, the connection's server,
// volume, UCI and port, and the access and verify codes. A thin view over the
// logic, which makes the calls and decides what OK and Cancel do; the outcome
// is the logic's Tag().
class TfrmSignon : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmSignon(SignonWindowLogic& logic, QWidget* owner = nullptr);
    ~TfrmSignon() override;

    // FormShow, then the window modally. The intro text is fetched first, so a
    // failing call leaves this routine before the window opens.
    void ShowModal();
    // FormClose runs here, however the window ends.
    void done(int result) override;

    // The help topic of the window.
    static constexpr int HelpContext = 1;

    QFrame* Panel1;
    TZQRRichEdit* introText;
    QFrame* Panel7;
    QLabel* Image1;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QFrame* Bevel3;
    QFrame* Bevel4;
    QFrame* Bevel5;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* lblServer;
    QLabel* lblVolume;
    QLabel* lblUCI;
    QLabel* lblPort;
    QFrame* Panel8;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* accessCode;
    QLineEdit* verifyCode;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QCheckBox* cbxChangeVerifyCode;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void MakeIntroPanel();
    void MakeStatusPanel();
    void MakeCodePanel();
    // Widens the captions, buttons and check box to their texts at their
    // fonts (never below their designed sizes) and moves what stands beside
    // them; the code panel grows to the left.
    void FitControlsToText();
    // What a screen reader reads for each control.
    void DescribeControls();
    void FormCreate();
    void FormShow();
    void FormClose();
    void btnOkClick();
    void btnCancelClick();

    SignonWindowLogic& logic_;
    // Unconnected; the source of the version text in the About box.
    TRPCLinkor* ownComponent_;
    // The designed look, recorded as the defaults of the appearance settings.
    TSignonValues DefaultSignonConfiguration;
    SignonHelpFileSwitch helpFile_;
};

// Opens the sign-on window over the logic and returns when it has closed; the
// outcome is window.Tag(). While it is up, exceptions that escape its handlers
// are shown in an error box.
void RunSignonWindow(SignonWindowLogic& window);
