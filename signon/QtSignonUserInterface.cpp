#include "linkor/signon/QtSignonUserInterface.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "linkor/client/fPlinkpw.h"
#include "linkor/client/fSSHUsername.h"
#include "linkor/signon/Loginfrm.h"
#include "linkor/signon/SelDiv.h"
#include "linkor/signon/fVCEdit.h"
#include "linkor/signon/frmSignonMessage.h"
#include "linkor/util/ForegroundHelper.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/fRPCLErrMsg.h"

namespace {

// The messages break lines with carriage returns, which a label does not show.
QString DisplayLines(QString text) {
    // Pairs go first: "a\r\nb" becomes "a\nb", while replacing lone returns first would give
    // "a\n\nb" and show an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

void QtSignonUserInterface::ShowSignonWindow(SignonWindowLogic& window) {
    RunSignonWindow(window);
}

bool QtSignonUserInterface::ShowVerifyCodeChange(TVCEdit& change) {
    return RunVCEditWindow(change);
}

void QtSignonUserInterface::ShowDivisionChoice(DivisionChoice& choice) {
    RunSelDivForm(choice);
}

void QtSignonUserInterface::ShowSignonNotification(SignonNotification& notification) {
    RunSignonMessageWindow(notification);
}

void QtSignonUserInterface::ShowPostSignonMessage(const QStringList& lines) {
    // The server's word to the user who just signed on, in one box before the
    // sign-on goes on.
    ShowMessageBox(nullptr, QMessageBox::Information,
                   QCoreApplication::translate("QtSignonUserInterface", "Sign-on Message"),
                   lines.join(QLatin1Char('\n')), QMessageBox::Ok);
}

// The leading :: picks the free function of the same name; without it the method would call itself
// without end.
void QtSignonUserInterface::ShowErrorText(const QString& text) {
    ::ShowErrorText(text);
}

void QtSignonUserInterface::ShowMessage(const QString& text) {
    ShowMessageBox(nullptr, QMessageBox::NoIcon, QString(), DisplayLines(text), QMessageBox::Ok);
}

void QtSignonUserInterface::ShowWarning(const QString& text) {
    ShowMessageBox(nullptr, QMessageBox::Warning, QString(), DisplayLines(text), QMessageBox::Ok);
}

QString QtSignonUserInterface::PromptSSHUser() {
    return RunSSHUsername();
}

QString QtSignonUserInterface::PromptPlinkPassword() {
    return RunPlinkPassword();
}

// The same :: qualification as in ShowErrorText keeps this from recursing.
void QtSignonUserInterface::ForceApplicationForeground() {
    ::ForceApplicationForeground();
}
