#include "linkor/util/fRPCLErrMsg.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "linkor/util/AccessibleText.h"
#include "linkor/util/ForegroundHelper.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRFont.h"

void ShowErrorText(const QString& text) {
    ShowMessageBox(nullptr, QMessageBox::Critical, QString(), text, QMessageBox::Ok);
}

TfrmErrMsg::TfrmErrMsg(QWidget* owner)
    : QDialog(owner),
      Button1(new QPushButton(tr("OK"), this)),
      mmoErrorMessage(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("frmErrMsg"));
    setWindowTitle(tr("Error Encountered"));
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

    DescribeControls({
        {mmoErrorMessage, tr("Message"), tr("What happened")},
        {Button1, tr("OK"), tr("Closes the window")},
    });
    Button1->setFocus();
}

void TfrmErrMsg::RPCLShowException(QObject* /*Sender*/, const std::exception& E) {
    ShowErrorText(TLinkorApplication::MessageOf(E));
}

void TfrmErrMsg::AddLine(const QString& line) {
    QTextCursor cursor(mmoErrorMessage->document());
    cursor.movePosition(QTextCursor::End);
    // Even an empty document has one block, so the first line added becomes the second line of the
    // box.
    cursor.insertBlock();
    cursor.insertText(line);
}

void ShowAboutWindow(const QString& versionText) {
    TfrmErrMsg about;
    about.setWindowTitle(TfrmErrMsg::tr("About RPCLinkor"));
    about.AddLine(TfrmErrMsg::tr("RPCLinkor Version is ") + versionText);
    ForceApplicationForeground();
    ExecModal(about);
}
