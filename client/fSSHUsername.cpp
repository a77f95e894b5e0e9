/*
 * Builds a small fixed-size dialog with one plain text field and an OK button, and returns what
 * was typed. RunSSHUsername creates it on the stack, blocks until it closes and then reads the
 * field.
 */
#include "linkor/client/fSSHUsername.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRFont.h"

TSSHUsername::TSSHUsername(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SSHUsername"));
    setWindowTitle(QStringLiteral("Enter SSH username"));
    setFont(NamedFont(QStringLiteral("MS Sans Serif"), 9));
    setFixedSize(297, 109);

    // Each widget gets the dialog as its parent, so Qt deletes them together and no destructor is
    // needed.
    lblPrompt = new QLabel(QStringLiteral("Enter the username for the SSH connection:"), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setGeometry(8, 8, 281, 16);

    lblCommandLine =
        new QLabel(QStringLiteral("Or Enter it on the  command line as  SSHUser=username"), this);
    lblCommandLine->setObjectName(QStringLiteral("lblCommandLine"));
    lblCommandLine->setGeometry(8, 26, 281, 16);

    edtUsername = new QLineEdit(this);
    edtUsername->setObjectName(QStringLiteral("edtUsername"));
    edtUsername->setGeometry(8, 48, 281, 21);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(111, 77, 75, 25);
    // As the default button it also answers Enter pressed in the field.
    btnOk->setDefault(true);

    setTabOrder(edtUsername, btnOk);
    edtUsername->setFocus();
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

QString RunSSHUsername() {
    TSSHUsername window;
    ExecModal(window);
    // The text is copied into the result before the window and its field are destroyed.
    return window.edtUsername->text();
}
