/*
 * Works modal windows from a queue of steps while the code that opened them is blocked. The
 * constructor gives Drive to the modal seam; Drive compares the window's name with the front step
 * and runs that step, which uses the helpers below to click and type. The destructor removes the
 * driver and fails the test for steps left over.
 */
#include <gtest/gtest.h>

#include "tests/support/ModalScript.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "linkor/util/ModalSeam.h"

namespace {

// Far beyond what any step takes; only a broken test reaches it.
constexpr int StuckWindowMs = 20000;

}  // namespace

ModalScript::ModalScript() {
    SetModalDriver([this](QDialog& dialog) { Drive(dialog); });
}

ModalScript::~ModalScript() {
    SetModalDriver({});
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected window(s) never opened, first "
                                << steps_.front().first.toStdString();
}

ModalScript& ModalScript::Expect(const QString& objectName, Step step) {
    steps_.emplace_back(objectName, std::move(step));
    return *this;
}

void ModalScript::Drive(QDialog& dialog) {
    seen_.append(dialog.objectName());
    QPointer<QDialog> guarded(&dialog);
    // The dialog is the timer's context, so the check lapses if the dialog is destroyed first.
    QTimer::singleShot(StuckWindowMs, &dialog, [guarded] {
        if (guarded && guarded->isVisible()) {
            ADD_FAILURE() << "window " << guarded->objectName().toStdString() << " was left open";
            guarded->done(QDialog::Rejected);
        }
    });
    if (steps_.empty() || steps_.front().first != dialog.objectName()) {
        ADD_FAILURE() << "unexpected window " << dialog.objectName().toStdString() << " ("
                      << dialog.windowTitle().toStdString() << "), expected "
                      << (steps_.empty() ? std::string("none")
                                         : steps_.front().first.toStdString());
        // The step stays queued for a later window; if none takes it, the destructor reports it as
        // well.
        dialog.done(QDialog::Rejected);
        return;
    }
    const Step step = std::move(steps_.front().second);
    // Popped before it runs, because the step may open another window and re-enter Drive, which
    // must then find the next step in front.
    steps_.pop_front();
    step(dialog);
}

void ClickButton(QObject& root, const QString& objectName) {
    if (auto* button = FindChild<QAbstractButton>(root, objectName)) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

void AnswerMessageBox(QDialog& dialog, QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    // ASSERT_ leaves only this function, so the box stays open until the timer in Drive closes it.
    ASSERT_NE(box, nullptr) << dialog.objectName().toStdString() << " is no message box";
    QAbstractButton* answer = box->button(button);
    ASSERT_NE(answer, nullptr) << "the message box has no such button";
    answer->click();
}

void TypeInto(QObject& root, const QString& objectName, const QString& text) {
    if (auto* field = FindChild<QLineEdit>(root, objectName)) {
        field->clear();
        // Key presses go through the field's own input limits, as a user's typing does.
        QTest::keyClicks(field, text);
    }
}
