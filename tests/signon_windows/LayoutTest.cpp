// The two windows alone: controls as designed, the large-screen rule, and what
// the verify-code change window's fields, buttons and keys do.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "linkor/base/MFunStr.h"
#include "linkor/signon/Loginfrm.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/signon/VCEdit.h"
#include "linkor/signon/fVCEdit.h"
#include "linkor/util/ZQRRich20.h"
#include "tests/signon_windows/SignonWindowDriving.h"

namespace {

// Geometries are in the parent widget's coordinates as x, y, width, height, so a control on a
// panel is measured from the panel's corner and not from the window's. The widget is only pointed
// to; the form owns it.
struct Placed {
    QWidget* widget;
    QRect geometry;
};

// The checks are EXPECTs and not ASSERTs, so one misplaced control does not hide the others, and
// the trace puts the control's object name beside the two rectangles.
void ExpectGeometries(std::initializer_list<Placed> controls) {
    for (const Placed& control : controls) {
        SCOPED_TRACE(control.widget->objectName().toStdString());
        EXPECT_EQ(control.widget->geometry(), control.geometry);
    }
}

// gtest builds a new fixture for each test, so labels and registry values set in one test do not
// reach the next. No server is started.
class SignonWindowAlone : public testing::Test, protected SignonWindowMakings {};

TEST_F(SignonWindowAlone, ControlsStandAsDesigned) {
    // The texts are given to the logic before the form is made from it. They must come back below
    // in lblServer, lblVolume, lblUCI and lblPort, in this order.
    logic.SetLabels("QVN-AUTH", "QVNA", "AUTH", "9300");
    TfrmSignon form(logic);
    EXPECT_EQ(form.objectName(), SignonWindow);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Mervo Sign-on"));
    EXPECT_EQ(form.size(), QSize(771, 546));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.font().pixelSize(), 16);

    // The numbers hang together: Panel7 ends at the window's lower edge (402 + 144 = 546) and
    // Panel8 at Panel7's right edge (422 + 349 = 771). When one of them changes, its neighbours
    // and the resize test below change too.
    ExpectGeometries({
        {form.Panel1, {8, 3, 761, 409}},
        {form.Panel7, {0, 402, 771, 144}},
        {form.Image1, {8, 8, 117, 78}},
        {form.Bevel1, {0, 118, 771, 26}},
        {form.Bevel2, {4, 120, 269, 20}},
        {form.Bevel3, {276, 120, 155, 20}},
        {form.Bevel4, {434, 120, 125, 20}},
        {form.Bevel5, {561, 120, 198, 20}},
        {form.Panel8, {422, 0, 349, 118}},
        {form.accessCode, {128, 16, 97, 25}},
        {form.verifyCode, {128, 56, 97, 25}},
        {form.btnOk, {252, 16, 85, 26}},
        {form.btnCancel, {252, 56, 85, 26}},
        {form.cbxChangeVerifyCode, {128, 90, 161, 17}},
    });
    // Only the position is checked here, not the size, as a label's width depends on the font the
    // machine has.
    const struct {
        QLabel* label;
        QPoint place;
        QString text;
        int pixelHeight;
        bool bold;
    } labels[] = {
        {form.Label3, {8, 122}, "Server:", 15, false},
        {form.Label4, {279, 122}, "Volume:", 15, false},
        {form.Label5, {437, 124}, "UCI:", 15, false},
        {form.Label6, {564, 122}, "Port:", 15, false},
        {form.lblServer, {55, 122}, "QVN-AUTH", 15, true},
        {form.lblVolume, {333, 122}, "QVNA", 15, true},
        {form.lblUCI, {466, 122}, "AUTH", 15, true},
        {form.lblPort, {595, 122}, "9300", 15, true},
        {form.Label1, {24, 16}, "Access Code:", 13, true},
        {form.Label2, {35, 56}, "Verify Code:", 13, true},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.label->objectName().toStdString());
        EXPECT_EQ(l.label->pos(), l.place);
        EXPECT_EQ(l.label->text(), l.text);
        EXPECT_EQ(l.label->font().pixelSize(), l.pixelHeight);
        EXPECT_EQ(l.label->font().bold(), l.bold);
    }
    // Label1 starts at 24 and Label2 at 35, yet both must end at the same pixel, so that the two
    // captions line up against their fields.
    EXPECT_TRUE(form.Label1->alignment() & Qt::AlignRight);
    EXPECT_EQ(form.Label1->geometry().right(), form.Label2->geometry().right());

    for (QLineEdit* field : {form.accessCode, form.verifyCode}) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(field->font().bold());
    }
    EXPECT_EQ(form.btnOk->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(form.btnOk->isDefault());
    EXPECT_EQ(form.btnCancel->text(), QStringLiteral("&Cancel"));
    EXPECT_FALSE(form.btnCancel->isDefault());
    EXPECT_EQ(form.cbxChangeVerifyCode->text(), QStringLiteral("Change Verify Code"));
    EXPECT_FALSE(form.cbxChangeVerifyCode->isChecked());
    EXPECT_TRUE(form.cbxChangeVerifyCode->font().bold());

    EXPECT_EQ(form.introText->parentWidget(), form.Panel1);
    EXPECT_TRUE(form.introText->isReadOnly());
    EXPECT_FALSE(form.introText->URLDetect());
    EXPECT_EQ(form.introText->ScrollBars(), TScrollStyle::ssVertical);
    EXPECT_EQ(form.introText->Font().Name, QStringLiteral("Courier New"));
    EXPECT_EQ(form.introText->Font().Size, 10);

    // The form is not shown in this test, so no control can have the focus yet; focusWidget()
    // names the one that gets it when the window becomes active.
    EXPECT_EQ(form.focusWidget(), form.accessCode);
    // Each link must be the very next widget in the chain. A widget created or reordered between
    // two of these breaks the check even if it does not take the keyboard.
    EXPECT_EQ(form.accessCode->nextInFocusChain(), form.verifyCode);
    EXPECT_EQ(form.verifyCode->nextInFocusChain(), form.btnOk);
    EXPECT_EQ(form.btnOk->nextInFocusChain(), form.btnCancel);
    EXPECT_EQ(form.btnCancel->nextInFocusChain(), form.cbxChangeVerifyCode);
}

// The window grows by 129 across (771 to 900) and 154 down (546 to 700). Panel1 takes both (761 +
// 129 = 890, 409 + 154 = 563), Panel7 widens and moves down (402 + 154 = 556), Panel8 keeps its
// size and moves right (422 + 129 = 551), Bevel1 widens, and Bevel2 stays as it was.
TEST_F(SignonWindowAlone, PanelsFollowTheWindowsSize) {
    TfrmSignon form(logic);
    // Shown before it is resized, because Qt holds back the resize event of a hidden widget until
    // it is shown, and the panels would still have their old places.
    form.show();
    form.resize(900, 700);
    ExpectGeometries({
        {form.Panel1, {8, 3, 890, 563}},
        {form.Panel7, {0, 556, 900, 144}},
        {form.Panel8, {551, 0, 349, 118}},
        {form.Bevel1, {0, 118, 900, 26}},
        {form.Bevel2, {4, 120, 269, 20}},
    });
}

TEST_F(SignonWindowAlone, ALargeAppearanceSchemeMaximisesWithALargerIntroFont) {
    // The expected values hold for one range of screen widths only. On another screen the test is
    // skipped and not failed.
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    if (screenWidth < 800 || screenWidth >= 900) {
        GTEST_SKIP() << "the cases are made for a screen 800 to 899 pixels wide";
    }
    // The last scheme writes the word in capitals, so the match must ignore case, and it has more
    // words inside the brackets, so "(large)" as a whole is not what is looked for.
    const struct {
        QString scheme;
        bool maximised;
        int introSize;
    } cases[] = {
        {"Windows Standard", false, 10},
        {"Windows Standard (large)", true, 11},
        {"High Contrast Black (extra LARGE)", true, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme.toStdString());
        // Written before the form is made, since the checks below read a form that is never shown:
        // state and font size must be settled by its constructor. Each pass overwrites the scheme
        // of the one before.
        WriteRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Control Panel\\Appearance"),
                            QStringLiteral("Current"), c.scheme);
        TfrmSignon form(logic);
        EXPECT_EQ(bool(form.windowState() & Qt::WindowMaximized), c.maximised);
        EXPECT_EQ(form.introText->Font().Size, c.introSize);
    }
}

// The order of the members matters: installed is built from ui, so ui must be declared first, and
// it is then also destroyed after installed.
class VerifyCodeWindowAlone : public testing::Test {
  protected:
    RegistrySandbox registry;
    QtSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TVCEdit change;
    ModalScript script;
};

TEST_F(VerifyCodeWindowAlone, ControlsStandAsDesignedAndOkIsDefaultOnlyWithAllThreeCodes) {
    // The step is only registered here. It runs when the call at the end of the test opens the
    // window, and it must close that window, or the call would not return.
    script.Expect(VerifyCodeWindow, [](QDialog& dialog) {
        TfrmVCEdit& form = AsVerifyCodeChange(dialog);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Change Mervo Verify Code"));
        EXPECT_EQ(form.size(), QSize(406, 126));
        EXPECT_EQ(form.pos(), QPoint(197, 197));
        ExpectGeometries({
            {form.lblOldVC, {8, 12, 110, 16}},
            {form.lblNewVC, {7, 48, 116, 16}},
            {form.lblConfirmVC, {8, 84, 169, 16}},
            {form.edtOldVC, {184, 12, 110, 24}},
            {form.edtNewVC, {184, 48, 110, 24}},
            {form.edtConfirmVC, {184, 83, 110, 24}},
            {form.btnOK, {298, 7, 85, 26}},
            {form.btnCancel, {298, 48, 85, 26}},
            {form.btnHelp, {298, 84, 85, 26}},
        });
        // A label's mnemonic moves the focus to its buddy, so a wrong buddy would send the user's
        // typing into another field.
        const struct {
            QLabel* label;
            QString text;
            QLineEdit* buddy;
        } labels[] = {
            {form.lblOldVC, "&Old verify code:", form.edtOldVC},
            {form.lblNewVC, "&New verify code:", form.edtNewVC},
            {form.lblConfirmVC, "Con&firm new verify code:", form.edtConfirmVC},
        };
        for (const auto& l : labels) {
            SCOPED_TRACE(l.text.toStdString());
            EXPECT_EQ(l.label->text(), l.text);
            EXPECT_EQ(l.label->buddy(), l.buddy);
            EXPECT_EQ(l.buddy->echoMode(), QLineEdit::Password);
            EXPECT_TRUE(l.label->font().bold());
        }
        EXPECT_EQ(form.btnOK->text(), QStringLiteral("&OK"));
        EXPECT_EQ(form.btnCancel->text(), QStringLiteral("&Cancel"));
        EXPECT_EQ(form.btnHelp->text(), QStringLiteral("&Help"));
        EXPECT_EQ(form.edtOldVC->nextInFocusChain(), form.edtNewVC);
        EXPECT_EQ(form.edtNewVC->nextInFocusChain(), form.edtConfirmVC);

        // A seven-character code is not shown: the user types it.
        EXPECT_TRUE(form.edtOldVC->isEnabled());
        EXPECT_TRUE(form.edtOldVC->text().isEmpty());
        EXPECT_EQ(form.focusWidget(), form.edtOldVC);
        // The rows run in order on the same window and build on each other. After the third row
        // all three fields are filled and OK becomes the default; emptying the confirmation in the
        // fourth must take that away again.
        const struct {
            const char* field;
            QString text;
            bool okIsDefault;
        } typing[] = {
            {"edtNewVC", "NEWCODE1", false},
            {"edtConfirmVC", "NEWCODE1", false},
            {"edtOldVC", "OLDCODE1", true},
            {"edtConfirmVC", "", false},
        };
        for (const auto& t : typing) {
            TypeInto(dialog, QString::fromLatin1(t.field), t.text);
            EXPECT_EQ(form.btnOK->isDefault(), t.okIsDefault) << t.field;
        }
        // The title bar's close box ends the window without a word.
        dialog.close();
    });
    // The code has seven characters, one fewer than the code in the next test, which is shown and
    // locked. Closing the window counts as no change, hence false.
    EXPECT_FALSE(change.ChangeVCKnowOldVC(QStringLiteral("SEVENCH")));
}

// A code of eight characters is put into the old-code field and the field is disabled, so typing
// starts at the new code.
TEST_F(VerifyCodeWindowAlone, AKnownCodeIsLockedAndEscapeCancelsTheChange) {
    QString oldAfterCancel;
    ShownBox cancelled;
    script
        .Expect(VerifyCodeWindow,
                [&](QDialog& dialog) {
                    TfrmVCEdit& form = AsVerifyCodeChange(dialog);
                    EXPECT_FALSE(form.edtOldVC->isEnabled());
                    EXPECT_EQ(form.edtOldVC->text(), QStringLiteral("eightch!"));
                    EXPECT_EQ(form.focusWidget(), form.edtNewVC);
                    QTest::keyClick(form.edtNewVC, Qt::Key_Escape);
                    // Read inside the step, while the form is there to ask. The field held
                    // "eightch!" before the key and must hold "EIGHTCH!" after it.
                    oldAfterCancel = form.edtOldVC->text();
                })
        .Expect(MessageBoxName, AcknowledgeBox(cancelled));
    EXPECT_FALSE(change.ChangeVCKnowOldVC(QStringLiteral("eightch!")));
    EXPECT_EQ(oldAfterCancel, QStringLiteral("EIGHTCH!"));
    EXPECT_EQ(cancelled.text, QStringLiteral("Your VERIFY code was not changed.\n"
                                             "You chose to cancel the change.\n"));
}

TEST_F(VerifyCodeWindowAlone, LeavingAnEditedNewCodeRestartsTheMismatchCount) {
    ShownBox first, second;
    // The counts start at -1, a value no check below accepts, so a step that did not run or
    // stopped early fails the test. An ASSERT inside the step leaves only the step, not the test.
    int countAfterTwo = -1;
    int countAfterLeavingUnedited = -1;
    int countAfterLeavingEdited = -1;
    script
        .Expect(VerifyCodeWindow,
                [&](QDialog& dialog) {
                    TfrmVCEdit& form = AsVerifyCodeChange(dialog);
                    // Focus moves only inside the active window.
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
                    TypeInto(dialog, QStringLiteral("edtOldVC"), QStringLiteral("OLDCODE1"));
                    TypeInto(dialog, QStringLiteral("edtNewVC"), QStringLiteral("NEWCODE1"));
                    form.edtConfirmVC->setFocus();
                    // Neither confirmation equals NEWCODE1, so each press of OK is one mismatch
                    // with its own message box, and the count must stand at 2 after the loop. The
                    // boxes come up while this step is still running.
                    for (const char* confirmation : {"NEWCODE2", "NEWCODE3"}) {
                        TypeInto(dialog, QStringLiteral("edtConfirmVC"),
                                 QString::fromLatin1(confirmation));
                        ClickButton(dialog, QStringLiteral("btnOK"));
                        form.edtConfirmVC->setFocus();
                    }
                    countAfterTwo = form.FVCEdit.ConfirmFailCount();
                    // Back to the window once the message boxes have gone.
                    dialog.activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
                    // Entering and leaving the new code without typing must keep the count at 2.
                    form.edtNewVC->setFocus();
                    form.edtConfirmVC->setFocus();
                    countAfterLeavingUnedited = form.FVCEdit.ConfirmFailCount();
                    form.edtNewVC->setFocus();
                    // One typed character is enough to make the field edited. The count is read
                    // only after the focus has moved on, since it is the leaving that sets it back
                    // to 0.
                    QTest::keyClick(form.edtNewVC, Qt::Key_X);
                    form.edtConfirmVC->setFocus();
                    countAfterLeavingEdited = form.FVCEdit.ConfirmFailCount();
                    dialog.close();
                })
        .Expect(MessageBoxName, AcknowledgeBox(first))
        .Expect(MessageBoxName, AcknowledgeBox(second));
    EXPECT_FALSE(change.ChangeVC());
    EXPECT_EQ(countAfterTwo, 2);
    EXPECT_EQ(countAfterLeavingUnedited, 2);
    EXPECT_EQ(countAfterLeavingEdited, 0);
    EXPECT_TRUE(second.text.contains(QStringLiteral("Try again.")));
}

}  // namespace
