#include "linkor/util/ModalSeam.h"

#include <QApplication>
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

// While it runs, a window without an owner is owned by the window in front,
// and stays on top when that one does: otherwise a window manager puts it
// under a window that stays on top, out of sight but with the keyboard.
class OwnedByFrontWindow {
  public:
    explicit OwnedByFrontWindow(QDialog& dialog) : dialog_(dialog) {
        QWidget* front = FrontWindow();
        if (dialog_.parentWidget() == nullptr && front != nullptr && front != &dialog_ &&
            !dialog_.isVisible()) {
            dialog_.setParent(front, dialog_.windowFlags());
            lent_ = true;
        }
        const QWidget* owner = dialog_.parentWidget() ? dialog_.parentWidget()->window() : nullptr;
        if (owner != nullptr && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            !dialog_.isVisible()) {
            dialog_.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        }
    }
    ~OwnedByFrontWindow() {
        // The caller owns the window again, as it did before.
        if (lent_) {
            dialog_.setParent(nullptr, dialog_.windowFlags());
        }
    }
    OwnedByFrontWindow(const OwnedByFrontWindow&) = delete;
    OwnedByFrontWindow& operator=(const OwnedByFrontWindow&) = delete;

  private:
    QDialog& dialog_;
    bool lent_ = false;
};

}  // namespace

QWidget* FrontWindow() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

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
    const OwnedByFrontWindow owned(dialog);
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
