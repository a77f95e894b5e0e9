#pragma once

#include <QDialog>
#include <QString>

#include "linkor/settings/SgnonCnf.h"
#include "linkor/signon/SignonWindowLook.h"

class QFrame;
class QLabel;
class QPushButton;
class SignonNotification;
class TRPCLinkor;
class TZQRRichEdit;

// The system-use notification after a token sign-on: the server's intro text
// and one line describing the connection. A thin view over the notification,
// which fetches the text and builds the line.
class TfrmSignonMsg : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmSignonMsg(SignonNotification& notification, QWidget* owner = nullptr);
    ~TfrmSignonMsg() override;

    // Fills lblConnection; leaves it as it is when the component holds an
    // error text or no logon name is known.
    void DescribeConnection();
    // FormShow, then the window modally. The intro text is fetched first, so a
    // failing call leaves this routine before the window opens.
    void ShowModal();
    // FormClose runs here, however the window ends.
    void done(int result) override;

    QFrame* Panel1;
    TZQRRichEdit* mmoMsg;
    QFrame* Panel2;
    QLabel* lblConnection;
    QPushButton* BitBtn1;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void Panel2Resize();
    void BitBtn1Click();

    SignonNotification& notification_;
    TRPCLinkor* ownComponent_;
    // The designed look, recorded as the defaults of the appearance settings.
    TSignonValues DefaultSignonConfiguration;
    SignonHelpFileSwitch helpFile_;
};

// Opens the notification window over the notification and returns when the
// user has acknowledged it.
void RunSignonMessageWindow(SignonNotification& notification);
