#include "util/fRPCLErrMsg.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "util/ForegroundHelper.h"
#include "util/LinkorApplication.h"
#include "util/ModalSeam.h"
#include "util/ZQRFont.h"

void ShowErrorText(const QString& text) {
    ShowMessageBox(nullptr, QMessageBox::Critical, QString(), text, QMessageBox::Ok);
}

TfrmErrMsg::TfrmErrMsg(QWidget* owner)
    : QDialog(owner),
      mmoErrorMessage(new QPlainTextEdit(this)),
      Button1(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("frmErrMsg"));
    setWindowTitle(QStringLiteral("Error Encountered"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFont(NamedFont(QStringLiteral("MS Sans Serif"), 7));
    resize(278, 126);
    move(325, 293);

    mmoErrorMessage->setObjectName(QStringLiteral("mmoErrorMessage"));
    mmoErrorMessage->setGeometry(5, 10, 266, 83);
    mmoErrorMessage->setFont(NamedFont(QStringLiteral("Fixedsys"), 7));
    mmoErrorMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoErrorMessage->setPlainText(QString());

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(78, 97, 110, 24);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    setTabOrder(Button1, mmoErrorMessage);
    Button1->setFocus();
}

void TfrmErrMsg::RPCLShowException(QObject* /*Sender*/, const std::exception& E) {
    ShowErrorText(TLinkorApplication::MessageOf(E));
}

void ShowAboutWindow(const QString& versionText) {
    TfrmErrMsg about;
    about.setWindowTitle(QStringLiteral("About RPCLinkor"));
    about.mmoErrorMessage->appendPlainText(QStringLiteral("RPCLinkor Version is ") + versionText);
    ForceApplicationForeground();
    ExecModal(about);
}
