#include "signon/QtSignonUserInterface.h"

#include <QMessageBox>

#include "signon/Loginfrm.h"
#include "signon/SelDiv.h"
#include "signon/fVCEdit.h"
#include "signon/frmSignonMessage.h"
#include "util/ForegroundHelper.h"
#include "util/ModalSeam.h"
#include "util/fRPCLErrMsg.h"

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
    ShowMessage(lines.join(QLatin1Char('\n')));
}

void QtSignonUserInterface::ShowErrorText(const QString& text) {
    ::ShowErrorText(text);
}

void QtSignonUserInterface::ShowMessage(const QString& text) {
    ShowMessageBox(nullptr, QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
}

void QtSignonUserInterface::ShowWarning(const QString& text) {
    ShowMessageBox(nullptr, QMessageBox::Warning, QString(), text, QMessageBox::Ok);
}

void QtSignonUserInterface::ForceApplicationForeground() {
    ::ForceApplicationForeground();
}
