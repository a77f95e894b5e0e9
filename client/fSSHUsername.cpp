#include "linkor/client/fSSHUsername.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "linkor/util/AccessibleText.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRFont.h"

TSSHUsername::TSSHUsername(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SSHUsername"));
    setWindowTitle(tr("Enter SSH username"));
    setFont(NamedFont(QStringLiteral("MS Sans Serif"), 9));
    setFixedSize(297, 109);

    lblPrompt = new QLabel(tr("Enter the username for the SSH connection:"), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setGeometry(8, 8, 281, 16);

    lblCommandLine = new QLabel(tr("Or Enter it on the  command line as  SSHUser=username"), this);
    lblCommandLine->setObjectName(QStringLiteral("lblCommandLine"));
    lblCommandLine->setGeometry(8, 26, 281, 16);

    edtUsername = new QLineEdit(this);
    edtUsername->setObjectName(QStringLiteral("edtUsername"));
    edtUsername->setGeometry(8, 48, 281, 21);

    btnOk = new QPushButton(tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(111, 77, 75, 25);
    btnOk->setDefault(true);

    DescribeControls({
        {edtUsername, tr("SSH Username"), tr("The username of the SSH connection")},
        {btnOk, tr("OK"), tr("Connects as this user")},
    });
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
