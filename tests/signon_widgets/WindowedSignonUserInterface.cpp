/*
 * Passes the division choice and the sign-on notification to the functions that run their windows,
 * and shows a message in a box with no parent, title or icon and just an OK button.
 */
#include "tests/signon_widgets/WindowedSignonUserInterface.h"

#include "signon/SelDiv.h"
#include "signon/frmSignonMessage.h"
#include "util/ModalSeam.h"

void WindowedSignonUserInterface::ShowDivisionChoice(DivisionChoice& choice) {
    RunSelDivForm(choice);
}

void WindowedSignonUserInterface::ShowSignonNotification(SignonNotification& notification) {
    RunSignonMessageWindow(notification);
}

void WindowedSignonUserInterface::ShowMessage(const QString& text) {
    ShowMessageBox(nullptr, QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
}
