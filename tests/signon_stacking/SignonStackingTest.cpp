// Under a real window manager every window and box of the sign-on opens on
// top of the window in front, the sign-on window itself staying on top of
// the application: none may open where the user cannot see it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <memory>

#include "tests/signon_stacking/StackingTesting.h"
#include "tests/signon_stacking/WindowManagerDisplay.h"
#include "tests/signon_windows/SignonWindowDriving.h"

namespace {

// Upper bound for each single wait, not a delay: WaitUntilOnTop returns as soon as the window is
// on top, so only a failing check takes the full ten seconds.
constexpr int OnTopLimitMs = 10000;

class SignonStacking : public DemoServerSignon {
  protected:
    // A missing program skips the test, while programs that are present but failed to give a
    // display make it fail. Both leave before the base class's SetUp and before the stacking
    // watcher exists.
    void SetUp() override {
        if (!MissingPrograms().isEmpty()) {
            GTEST_SKIP() << "needs a window manager on a display of its own; not installed: "
                         << qPrintable(MissingPrograms());
        }
        ASSERT_TRUE(DisplayFailure().isEmpty()) << qPrintable(DisplayFailure());
        DemoServerSignon::SetUp();
        // Created here and not with the fixture, because its constructor starts xprop, which needs
        // the display that was checked just above.
        stacking = std::make_unique<StackingOrder>();
        // The sign-on opens over the application's own window, as it does
        // for a user.
        application.setWindowTitle(QStringLiteral("Application"));
        application.resize(900, 700);
        application.show();
        application.activateWindow();
        // The application must be seen on top before a test starts. Otherwise its own late
        // appearance could change the order while a sign-on window is being checked.
        ASSERT_TRUE(stacking->WaitUntilOnTop(application.winId(), OnTopLimitMs))
            << qPrintable(stacking->Describe());
    }

    // Checks that the window is the top-most one, then goes on with the step.
    ModalScript::Step OnTop(ModalScript::Step then) {
        // The step runs long after OnTop has returned, so it holds its own copy of the next step.
        return [this, then](QDialog& dialog) {
            // Noted before the check, so the count at the end of a test includes windows that
            // opened underneath.
            opened << dialog.objectName() + QLatin1Char(' ') + dialog.windowTitle();
            const quintptr window = dialog.winId();
            // EXPECT and not ASSERT: the step below must still run after a failed check, since it
            // is what answers the dialog.
            EXPECT_TRUE(stacking->WaitUntilOnTop(window, OnTopLimitMs))
                << qPrintable(dialog.objectName()) << " \"" << qPrintable(dialog.windowTitle())
                << "\" (0x" << std::hex << window << ") opened under another window; "
                << qPrintable(stacking->Describe());
            then(dialog);
        };
    }

    std::unique_ptr<StackingOrder> stacking;
    QMainWindow application;
    QStringList opened;
};

ModalScript::Step SignonWith(const QString& accessCode, const QString& verifyCode) {
    return [=](QDialog& dialog) {
        TypeCodes(dialog, accessCode, verifyCode);
        ClickButton(dialog, QStringLiteral("btnOk"));
    };
}

ModalScript::Step Acknowledge() {
    return [](QDialog& dialog) { AnswerMessageBox(dialog, QMessageBox::Ok); };
}

TEST_F(SignonStacking, RefusalErrorBoxOpensOverTheSignonWindow) {
    // The wrong verify code brings up the refusal box, and the second pair is typed into the same
    // sign-on window. That makes two windows, not three.
    script
        .Expect(SignonWindow, OnTop([](QDialog& dialog) {
                    SignonWith(QStringLiteral("DEMO1"), QStringLiteral("WRONGVER1!"))(dialog);
                    SignonWith(QStringLiteral("DEMO1"), QStringLiteral("DEMOVER1!"))(dialog);
                }))
        .Expect(MessageBoxName, OnTop(Acknowledge()));
    // Connect returns false on success, and true when no connection was made, as after the
    // cancelled sign-on in the last test.
    ASSERT_FALSE(Connect(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(opened.size(), 2) << qPrintable(opened.join(QStringLiteral("; ")));
}

TEST_F(SignonStacking, ForcedChangeWarningWindowAndItsAnswersOpenOnTop) {
    script
        .Expect(SignonWindow,
                OnTop(SignonWith(QStringLiteral("EXPIRED1"), QStringLiteral("OLDVER1!"))))
        .Expect(MessageBoxName, OnTop(Acknowledge()))
        .Expect(VerifyCodeWindow, OnTop([](QDialog& dialog) {
                    TypeInto(dialog, QStringLiteral("edtNewVC"), QStringLiteral("NEWVER12!"));
                    // The confirmation differs from the new code on purpose (13 against 12), which
                    // leads to the "not changed" box. The corrected entry below then leads to
                    // "changed".
                    TypeInto(dialog, QStringLiteral("edtConfirmVC"), QStringLiteral("NEWVER13!"));
                    ClickButton(dialog, QStringLiteral("btnOK"));
                    TypeInto(dialog, QStringLiteral("edtConfirmVC"), QStringLiteral("NEWVER12!"));
                    ClickButton(dialog, QStringLiteral("btnOK"));
                }))
        .Expect(MessageBoxName, OnTop(Acknowledge()))
        .Expect(MessageBoxName, OnTop(Acknowledge()));
    // The sign-on window itself is the fifth window counted below, beside the four named there.
    ASSERT_FALSE(Connect(component)) << qPrintable(component.RPCLError());
    // The warning, the window, "not changed" and "changed".
    EXPECT_EQ(opened.size(), 5) << qPrintable(opened.join(QStringLiteral("; ")));
}

TEST_F(SignonStacking, ServersMessageAfterSignonOpensOnTop) {
    script
        .Expect(SignonWindow, OnTop(SignonWith(QStringLiteral("MSG1"), QStringLiteral("MSGVER1!"))))
        .Expect(MessageBoxName, OnTop(Acknowledge()));
    ASSERT_FALSE(Connect(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(opened.size(), 2) << qPrintable(opened.join(QStringLiteral("; ")));
}

TEST_F(SignonStacking, AboutAndPropertiesFromTheWindowMenuOpenOnTop) {
    script
        .Expect(SignonWindow, OnTop([](QDialog& dialog) {
                    // Entry 2 is triggered before entry 1 to match the order of the two
                    // expectations that follow.
                    for (const char* entry : {"windowMenuEntry2", "windowMenuEntry1"}) {
                        // An entry that is not found is passed over here, but its window then
                        // never opens and the count stays below three.
                        if (auto* action = FindChild<QAction>(dialog, entry)) {
                            action->trigger();
                        }
                    }
                    ClickButton(dialog, QStringLiteral("btnCancel"));
                }))
        .Expect(QStringLiteral("frmErrMsg"), OnTop([](QDialog& dialog) { dialog.accept(); }))
        .Expect(QStringLiteral("frmSignonConfig"),
                OnTop([](QDialog& dialog) { ClickButton(dialog, QStringLiteral("CancelBtn")); }));
    EXPECT_TRUE(Connect(component));
    EXPECT_EQ(opened.size(), 3) << qPrintable(opened.join(QStringLiteral("; ")));
}

}  // namespace
