#include "linkor/client/fPlinkpw.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "linkor/util/AccessibleText.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRFont.h"

TfPlinkPassword::TfPlinkPassword(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("fPlinkPassword"));
    setWindowTitle(tr("Enter Plink Password"));
    setFont(NamedFont(QStringLiteral("MS Sans Serif"), 9));
    setFixedSize(267, 98);

    lblPrompt = new QLabel(tr("Enter your Plink Password - or enter it on the "), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setGeometry(8, 8, 251, 16);

    lblCommandLine = new QLabel(tr("Command Line as  SSHpw=password"), this);
    lblCommandLine->setObjectName(QStringLiteral("lblCommandLine"));
    lblCommandLine->setGeometry(8, 24, 251, 16);

    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setGeometry(8, 44, 251, 21);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    btnOk = new QPushButton(tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(96, 68, 75, 25);
    btnOk->setDefault(true);

    DescribeControls({
        {edtPassword, tr("Plink Password"),
         tr("The password of the SSH connection, shown as stars")},
        {btnOk, tr("OK"), tr("Connects with the password")},
    });
    setTabOrder(edtPassword, btnOk);
    edtPassword->setFocus();
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

QString RunPlinkPassword() {
    TfPlinkPassword window;
    ExecModal(window);
    // Taken before the clear; QString copies on write, so emptying the field leaves this text
    // whole.
    const QString answer = window.edtPassword->text();
    window.edtPassword->clear();
    return answer;
}
