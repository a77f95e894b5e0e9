#include "util/ModalSeam.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>

namespace {

TModalDriver& Driver() {
    static TModalDriver driver;
    return driver;
}

QString DefaultCaption(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::Critical:
            return QMessageBox::tr("Error");
        case QMessageBox::Warning:
            return QMessageBox::tr("Warning");
        case QMessageBox::Question:
            return QMessageBox::tr("Confirm");
        case QMessageBox::Information:
            return QMessageBox::tr("Information");
        case QMessageBox::NoIcon:
            break;
    }
    return QCoreApplication::applicationName();
}

}  // namespace

TModalDriver SetModalDriver(TModalDriver driver) {
    TModalDriver previous = std::move(Driver());
    Driver() = std::move(driver);
    return previous;
}

int ExecModal(QDialog& dialog) {
    if (Driver()) {
        // Queued, so that it runs inside the dialog's own loop, once shown.
        QPointer<QDialog> target(&dialog);
        QMetaObject::invokeMethod(
            &dialog,
            [target] {
                if (target && Driver()) {
                    Driver()(*target);
                }
            },
            Qt::QueuedConnection);
    }
    return dialog.exec();
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption.isEmpty() ? DefaultCaption(icon) : caption, text, buttons,
                    parent);
    box.setObjectName(QString::fromLatin1(MessageBoxObjectName));
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    const int result = ExecModal(box);
    // Closing the box from its title bar gives the escape button's answer.
    return box.clickedButton() ? box.standardButton(box.clickedButton())
                               : static_cast<QMessageBox::StandardButton>(result);
}
