// The sign-on window and the verify-code change window in real sign-ons
// against the demo server, driven as a user would: typing, clicking, Enter and
// Escape, with every message box answered.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "linkor/signon/Loginfrm.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/signon/fVCEdit.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ZQRRich20.h"
#include "linkor/wire/ErrorTable.h"
#include "tests/signon_windows/SignonWindowDriving.h"

namespace {

// The error code expected whenever the sign-on window or a forced change ends without an accepted
// sign-on.
constexpr int SignOnNotCompleted = 20004;
const QString MustChange = QStringLiteral("You must change your VERIFY CODE at this time.");
const QString Changed = QStringLiteral("Your VERIFY CODE has been changed");
// Only the first line of the message. The reason follows after the line break, such as the
// mismatch or the cancelled change, so tests append it or compare the start.
const QString NotChanged = QStringLiteral("Your VERIFY code was not changed.\n");

// Builds a step that fills in the sign-on window and presses OK. The box is ticked before the
// click because the click submits the codes. The click returns only after the windows it opens are
// closed, so a caller can inspect the dialog right afterwards.
ModalScript::Step SignonWith(const QString& accessCode, const QString& verifyCode,
                             bool changeVerifyCode = false) {
    // Captures by value: the step runs later, inside Connect, when the arguments of this call are
    // gone.
    return [=](QDialog& dialog) {
        TypeCodes(dialog, accessCode, verifyCode);
        AsSignon(dialog).cbxChangeVerifyCode->setChecked(changeVerifyCode);
        ClickButton(dialog, QStringLiteral("btnOk"));
    };
}

// Enters the same code in both fields, so the change cannot fail on a mismatch. The old code is
// left alone, as the window already shows it.
ModalScript::Step ChangeTo(const QString& newCode) {
    return [=](QDialog& dialog) {
        TypeInto(dialog, QStringLiteral("edtNewVC"), newCode);
        TypeInto(dialog, QStringLiteral("edtConfirmVC"), newCode);
        ClickButton(dialog, QStringLiteral("btnOK"));
    };
}

using SignonWindowOnDemoServer = DemoServerSignon;

// What the window shows is copied out inside the step and compared after Connect has returned. The
// codes are typed in lower case and must appear in upper case as they are entered, before anything
// is submitted.
TEST_F(SignonWindowOnDemoServer, AcceptedCodesTypedInLowerCaseSignOnWithEnter) {
    QStringList intro;
    QStringList labels;
    QString helpFile;
    script.Expect(SignonWindow, [&](QDialog& dialog) {
        TfrmSignon& form = AsSignon(dialog);
        intro = form.introText->Lines().ToStringList();
        labels = QStringList{form.lblServer->text(), form.lblVolume->text(), form.lblUCI->text(),
                             form.lblPort->text()};
        helpFile = TLinkorApplication::HelpFile();
        EXPECT_EQ(form.focusWidget(), form.accessCode);
        TypeCodes(dialog, QStringLiteral("demo1"), QStringLiteral("demover1!"));
        EXPECT_EQ(form.accessCode->text(), QStringLiteral("DEMO1"));
        EXPECT_EQ(form.verifyCode->text(), QStringLiteral("DEMOVER1!"));
        // Enter is sent to the verify code field, with no click on the OK button, so the test
        // covers the keyboard way of submitting.
        QTest::keyClick(form.verifyCode, Qt::Key_Return);
    });
    // Set before connecting: during the sign-on the help file must be the sign-on one, and
    // afterwards this value must be back.
    TLinkorApplication::SetHelpFile(QStringLiteral("application.hlp"));

    ASSERT_FALSE(Connect(component)) << qPrintable(component.RPCLError());
    EXPECT_TRUE(component.Connected());
    EXPECT_EQ(component.User()->DUZ(), QStringLiteral("101"));
    EXPECT_EQ(component.User()->Name(), QStringLiteral("LINKOR,DEMO"));
    // Stops the test on an empty list, because first() must not be called on one.
    ASSERT_FALSE(intro.isEmpty());
    EXPECT_EQ(intro.first(), QStringLiteral("Welcome to the Qvn Sample Server (authenticating)."));
    EXPECT_EQ(labels, (QStringList{"QVN-AUTH", "QVNA", "AUTH", QString::number(server.Port())}));
    EXPECT_TRUE(helpFile.endsWith(QStringLiteral("novhelp.hlp"))) << qPrintable(helpFile);
    EXPECT_EQ(TLinkorApplication::HelpFile(), QStringLiteral("application.hlp"));
}

// The window stays open after a refusal, so one window step covers both tries. The refusal box is
// answered while the first click is still running, which is why the fields can be checked on the
// next lines.
TEST_F(SignonWindowOnDemoServer, RefusedCodesEmptyTheFieldsForAnotherTry) {
    ShownBox refusal;
    script
        .Expect(SignonWindow,
                [&](QDialog& dialog) {
                    TfrmSignon& form = AsSignon(dialog);
                    TypeCodes(dialog, QStringLiteral("DEMO1"), QStringLiteral("WRONGVER1!"));
                    ClickButton(dialog, QStringLiteral("btnOk"));
                    EXPECT_TRUE(dialog.isVisible());
                    EXPECT_TRUE(form.accessCode->text().isEmpty());
                    EXPECT_TRUE(form.verifyCode->text().isEmpty());
                    EXPECT_EQ(form.focusWidget(), form.accessCode);
                    // The built step is called at once on the same dialog, as the second try with
                    // the right pair.
                    SignonWith(QStringLiteral("DEMO1"), QStringLiteral("DEMOVER1!"))(dialog);
                })
        .Expect(MessageBoxName, AcknowledgeBox(refusal));

    ASSERT_FALSE(Connect(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(component.User()->DUZ(), QStringLiteral("101"));
    EXPECT_EQ(refusal.icon, QMessageBox::Critical);
    EXPECT_EQ(refusal.text, QStringLiteral("Not a valid ACCESS CODE/VERIFY CODE pair."));
}

// Each case has its own component and script, so the tries and windows of one do not count towards
// the next.
TEST_F(SignonWindowOnDemoServer, AFinalRefusalClosesTheWindow) {
    const struct {
        const char* name;
        QString accessCode;
        QString verifyCode;
        // The barred user is turned away at the first try, the wrong pair only at the third.
        int tries;  // the server's last answer closes the window
    } cases[] = {
        {"barred user", "BARRED1", "BARREDV1!", 1},
        {"third wrong pair", "DEMO1", "WRONGVER1!", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRPCLinkor fresh;
        Aim(fresh);
        ShownBox last;
        int triesLeft = c.tries;
        bool closed = false;
        ModalScript local;
        local.Expect(SignonWindow, [&](QDialog& dialog) {
            // With three tries the body runs for 3, 2 and 1. The visibility check ends the loop
            // early if the window closes too soon, so codes are never typed into a closed dialog.
            while (triesLeft-- > 0 && dialog.isVisible()) {
                SignonWith(c.accessCode, c.verifyCode)(dialog);
            }
            // Read inside the step, while the dialog still exists.
            closed = !dialog.isVisible();
        });
        // One refusal box is expected for each try. They all write to the same variable, so it
        // ends up holding the final refusal.
        for (int i = 0; i < c.tries; ++i) {
            local.Expect(MessageBoxName, AcknowledgeBox(last));
        }
        const std::optional<ELinkorError> error = Connect(fresh);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code(), SignOnNotCompleted);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(fresh.Connected());
        EXPECT_FALSE(last.text.isEmpty());
    }
}

// The warning comes before the change window, and the mismatch and success boxes open while that
// window's step is still running. The two codes differ in one character at first (12 against 13),
// then agree.
TEST_F(SignonWindowOnDemoServer, ForcedChangeThatSucceedsSignsOnWithTheNewCode) {
    ShownBox warning, mismatch, changed;
    script.Expect(SignonWindow, SignonWith(QStringLiteral("EXPIRED1"), QStringLiteral("OLDVER1!")))
        .Expect(MessageBoxName, AcknowledgeBox(warning))
        .Expect(VerifyCodeWindow,
                [&](QDialog& dialog) {
                    TfrmVCEdit& form = AsVerifyCodeChange(dialog);
                    // The code just typed is known: shown locked.
                    EXPECT_FALSE(form.edtOldVC->isEnabled());
                    EXPECT_EQ(form.edtOldVC->text(), QStringLiteral("OLDVER1!"));
                    // OK is not yet the default button here; it is once both new fields are
                    // filled, so that Enter can submit them.
                    EXPECT_FALSE(form.btnOK->isDefault());
                    TypeInto(dialog, QStringLiteral("edtNewVC"), QStringLiteral("NEWVER12!"));
                    TypeInto(dialog, QStringLiteral("edtConfirmVC"), QStringLiteral("NEWVER13!"));
                    EXPECT_TRUE(form.btnOK->isDefault());
                    // Returns after the mismatch box has been answered. Only the confirmation is
                    // then emptied and focused, so the user need not retype the new code.
                    ClickButton(dialog, QStringLiteral("btnOK"));
                    EXPECT_TRUE(form.edtConfirmVC->text().isEmpty());
                    EXPECT_EQ(form.edtNewVC->text(), QStringLiteral("NEWVER12!"));
                    EXPECT_EQ(form.focusWidget(), form.edtConfirmVC);
                    // Lower case on purpose: it must still match NEWVER12!.
                    TypeInto(dialog, QStringLiteral("edtConfirmVC"), QStringLiteral("newver12!"));
                    QTest::keyClick(form.edtConfirmVC, Qt::Key_Return);
                })
        .Expect(MessageBoxName, AcknowledgeBox(mismatch))
        .Expect(MessageBoxName, AcknowledgeBox(changed));

    ASSERT_FALSE(Connect(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(component.User()->DUZ(), QStringLiteral("103"));
    EXPECT_EQ(warning.text, MustChange);
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(mismatch.text,
              NotChanged + QStringLiteral("The confirmation code does not match.  Try again.\n"));
    EXPECT_EQ(changed.text, Changed);

    // The server keeps the new code: it signs on without a window now.
    TRPCLinkor again;
    Aim(again);
    // With codes preset the connect asks for none, and the script has no window step left to
    // answer one.
    again.SetAccessVerifyCodes(QStringLiteral("EXPIRED1;NEWVER12!"));
    ASSERT_FALSE(Connect(again)) << qPrintable(again.RPCLError());
    EXPECT_EQ(again.User()->DUZ(), QStringLiteral("103"));
}

// A forced change cannot be skipped: cancelling it fails the whole connect, unlike the optional
// change further down, which leaves the user signed on.
TEST_F(SignonWindowOnDemoServer, ForcedChangeThatIsCancelledEndsTheSignOn) {
    ShownBox warning, cancelled;
    script.Expect(SignonWindow, SignonWith(QStringLiteral("EXPIRED1"), QStringLiteral("OLDVER1!")))
        .Expect(MessageBoxName, AcknowledgeBox(warning))
        .Expect(VerifyCodeWindow,
                [](QDialog& dialog) {
                    // A new code is already typed when Escape is pressed, so the test also covers
                    // dropping a half-finished entry.
                    TypeInto(dialog, QStringLiteral("edtNewVC"), QStringLiteral("NEWVER12!"));
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                })
        .Expect(MessageBoxName, AcknowledgeBox(cancelled));

    const std::optional<ELinkorError> error = Connect(component);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), SignOnNotCompleted);
    EXPECT_FALSE(component.Connected());
    EXPECT_EQ(cancelled.text, NotChanged + QStringLiteral("You chose to cancel the change.\n"));
    // Not a cancelled sign-on: the user answered the demand for a new code.
    EXPECT_TRUE(component.LogIn()->ErrorText().isEmpty())
        << qPrintable(component.LogIn()->ErrorText());
}

// The positions are measured while both windows exist and compared after the connect. The change
// is then cancelled, so this connect is expected to fail.
TEST_F(SignonWindowOnDemoServer, TheVerifyCodeWindowOpensCentredOverTheSignonWindow) {
    ShownBox warning, cancelled;
    QPointer<QDialog> signon;
    QPoint signonCentre, changeCentre, frameEdges;
    script
        .Expect(SignonWindow,
                [&](QDialog& dialog) {
                    // Away from the screen's centre, where both would open alone.
                    dialog.move(30, 40);
                    // A guarded pointer, which becomes null if the dialog is destroyed; the change
                    // window's step checks it before use.
                    signon = &dialog;
                    SignonWith(QStringLiteral("EXPIRED1"), QStringLiteral("OLDVER1!"))(dialog);
                })
        .Expect(MessageBoxName, AcknowledgeBox(warning))
        .Expect(VerifyCodeWindow,
                [&](QDialog& dialog) {
                    ASSERT_TRUE(signon);
                    signonCentre = signon->geometry().center();
                    changeCentre = dialog.geometry().center();
                    // The width of the left border and the height of the title bar, taken as the
                    // distance from the frame's corner to the corner of the inside.
                    frameEdges = dialog.geometry().topLeft() - dialog.frameGeometry().topLeft();
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                })
        .Expect(MessageBoxName, AcknowledgeBox(cancelled));

    ASSERT_TRUE(Connect(component));
    // Within the width of its frame: a window placed before it is shown has
    // no frame yet, and a platform may then put the frame or the inside there.
    const QPoint off = changeCentre - signonCentre;
    // With a left border of 4 and a title bar of 24 the centres may differ by 4 across and 24
    // down. Where the platform draws no frame, both limits are 0 and the centres must agree
    // exactly.
    EXPECT_TRUE(std::abs(off.x()) <= frameEdges.x() && std::abs(off.y()) <= frameEdges.y())
        << "verify-code window centred at " << changeCentre.x() << "," << changeCentre.y()
        << ", sign-on window at " << signonCentre.x() << "," << signonCentre.y() << ", frame edges "
        << frameEdges.x() << "," << frameEdges.y();
}

// The codes are already accepted when the change window opens, so cancelling, closing and changing
// must all end in a connected component. A second sign-on then shows which verify code the server
// holds.
TEST_F(SignonWindowOnDemoServer, OptionalChangeLeavesTheSignOnAcceptedWhateverItsEnd) {
    const struct {
        const char* name;
        // How the user leaves the change window.
        ModalScript::Step change;
        // The start of the message box that follows. Empty means that no box is expected, as when
        // the window is simply closed.
        QString messageStart;
        // The code that must sign on once the case is over: the old one unless the change went
        // through.
        QString codeAfterwards;
    } cases[] = {
        {"cancelled", [](QDialog& dialog) { ClickButton(dialog, QStringLiteral("btnCancel")); },
         NotChanged, "CHANGEV1!"},
        {"closed", [](QDialog& dialog) { dialog.close(); }, QString(), "CHANGEV1!"},
        // Last: the cases above start from the seeded code.
        {"changed", ChangeTo(QStringLiteral("CHANGEV2!")), Changed, "CHANGEV2!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRPCLinkor fresh;
        Aim(fresh);
        QPointer<QDialog> signon;
        bool disabledDuringChange = false;
        bool enabledAfterwards = false;
        ShownBox message;
        ModalScript local;
        local.Expect(SignonWindow, [&](QDialog& dialog) {
            signon = &dialog;
            // Ticks the box that asks for a change. The change window runs inside this call, so
            // the next line sees the sign-on window after it has closed.
            SignonWith(QStringLiteral("CHANGE1"), QStringLiteral("CHANGEV1!"), true)(dialog);
            enabledAfterwards = dialog.isEnabled();
        });
        local.Expect(VerifyCodeWindow, [&](QDialog& dialog) {
            // The sign-on window must not take input while the change window is open over it.
            disabledDuringChange = signon && !signon->isEnabled();
            EXPECT_EQ(AsVerifyCodeChange(dialog).edtOldVC->text(), QStringLiteral("CHANGEV1!"));
            c.change(dialog);
        });
        if (!c.messageStart.isEmpty()) {
            local.Expect(MessageBoxName, AcknowledgeBox(message));
        }
        ASSERT_FALSE(Connect(fresh)) << qPrintable(fresh.RPCLError());
        EXPECT_EQ(fresh.User()->DUZ(), QStringLiteral("106"));
        EXPECT_TRUE(disabledDuringChange);
        EXPECT_TRUE(enabledAfterwards);
        EXPECT_TRUE(message.text.startsWith(c.messageStart)) << qPrintable(message.text);
        // The first connection is closed before the server is asked again with the codes.
        fresh.SetConnected(false);

        TRPCLinkor check;
        Aim(check);
        // Both codes are given up front as access;verify, so this sign-on needs no window and the
        // script has none left.
        check.SetAccessVerifyCodes(QStringLiteral("CHANGE1;") + c.codeAfterwards);
        EXPECT_FALSE(Connect(check)) << qPrintable(check.RPCLError());
    }
}

// The verify code field is never typed into. On OK the text is split at the semicolon, so
// "demo1;demover1!" must leave DEMO1 in the first field and DEMOVER1! in the second.
TEST_F(SignonWindowOnDemoServer, CodesTypedAsAccessSemicolonVerifyInTheFirstField) {
    QString accessShown;
    QString verifyShown;
    script.Expect(SignonWindow, [&](QDialog& dialog) {
        TfrmSignon& form = AsSignon(dialog);
        TypeInto(dialog, QStringLiteral("accessCode"), QStringLiteral("demo1;demover1!"));
        ClickButton(dialog, QStringLiteral("btnOk"));
        // Read after the click and still inside the step, since the split happens on submitting
        // and the form need not outlive the connect.
        accessShown = form.accessCode->text();
        verifyShown = form.verifyCode->text();
    });
    ASSERT_FALSE(Connect(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(component.User()->DUZ(), QStringLiteral("101"));
    EXPECT_EQ(accessShown, QStringLiteral("DEMO1"));
    EXPECT_EQ(verifyShown, QStringLiteral("DEMOVER1!"));
}

// An incomplete pair counts as giving up: OK with an empty verify code, or with both fields empty,
// ends the sign-on like Cancel and shows no message box.
TEST_F(SignonWindowOnDemoServer, WaysOutThatDoNotSignOn) {
    const struct {
        const char* name;
        ModalScript::Step leave;
        // The reason left on the sign-on object. Closing by the title bar fails with the same
        // error code but leaves no reason.
        QString errorText;
    } cases[] = {
        {"Cancel button", [](QDialog& dialog) { ClickButton(dialog, QStringLiteral("btnCancel")); },
         SignonFailure::UserCancelled},
        {"Escape", [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
         SignonFailure::UserCancelled},
        {"access code alone", SignonWith(QStringLiteral("DEMO1"), QString()),
         SignonFailure::UserCancelled},
        {"both fields empty", SignonWith(QString(), QString()), SignonFailure::UserCancelled},
        {"title bar", [](QDialog& dialog) { dialog.close(); }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRPCLinkor fresh;
        Aim(fresh);
        ModalScript local;
        local.Expect(SignonWindow, c.leave);
        const std::optional<ELinkorError> error = Connect(fresh);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code(), SignOnNotCompleted);
        EXPECT_FALSE(fresh.Connected());
        EXPECT_EQ(fresh.LogIn()->ErrorText(), c.errorText);
        // Skipped when there is no reason, because every string contains the empty one and the
        // check would prove nothing.
        if (!c.errorText.isEmpty()) {
            EXPECT_TRUE(fresh.RPCLError().contains(c.errorText)) << qPrintable(fresh.RPCLError());
        }
    }
}

// The box belongs to a sign-on that succeeds: it has to be acknowledged, and the component is
// connected afterwards. The two lines of the server's message must arrive as one text joined by a
// line break.
TEST_F(SignonWindowOnDemoServer, TheServersMessageAfterSignOnIsShown) {
    ShownBox message;
    script.Expect(SignonWindow, SignonWith(QStringLiteral("MSG1"), QStringLiteral("MSGVER1!")))
        .Expect(MessageBoxName, AcknowledgeBox(message));
    ASSERT_FALSE(Connect(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(component.User()->DUZ(), QStringLiteral("105"));
    EXPECT_EQ(message.caption, QStringLiteral("Sign-on Message"));
    EXPECT_EQ(message.text, QStringLiteral("Your account will be reviewed on Friday.\n"
                                           "Call the help desk at extension 4357 with questions."));
}

// Both windows open over the sign-on window and are closed again before it is cancelled, so the
// connect is expected to end with an error.
TEST_F(SignonWindowOnDemoServer, WindowMenuOpensAboutAndProperties) {
    QString aboutCaption;
    QString aboutText;
    script
        .Expect(SignonWindow,
                [](QDialog& dialog) {
                    // The second entry is triggered first, to match the order in which the script
                    // lists the windows: About, then the configuration. Each trigger returns only
                    // after its window has been closed.
                    for (const char* entry : {"windowMenuEntry2", "windowMenuEntry1"}) {
                        if (auto* action = FindChild<QAction>(dialog, entry)) {
                            action->trigger();
                        }
                    }
                    ClickButton(dialog, QStringLiteral("btnCancel"));
                })
        .Expect(QStringLiteral("frmErrMsg"),
                [&](QDialog& dialog) {
                    aboutCaption = dialog.windowTitle();
                    // Without the memo aboutText stays empty, and the version check at the end
                    // fails.
                    if (auto* memo = FindChild<QPlainTextEdit>(dialog, "mmoErrorMessage")) {
                        aboutText = memo->toPlainText();
                    }
                    dialog.accept();
                })
        .Expect(QStringLiteral("frmSignonConfig"),
                [](QDialog& dialog) { ClickButton(dialog, QStringLiteral("CancelBtn")); });
    ASSERT_TRUE(Connect(component));
    EXPECT_EQ(aboutCaption, QStringLiteral("About RPCLinkor"));
    // The version is taken from the component, so this test need not change with a new one.
    EXPECT_TRUE(
        aboutText.contains(QStringLiteral("RPCLinkor Version is ") + component.LinkorVersion()))
        << qPrintable(aboutText);
}

}  // namespace
