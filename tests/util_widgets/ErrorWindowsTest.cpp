/*
 * Checks the error box, the exception display and the small message form that also serves as the
 * about window. Each of them is modal, so a script step registered beforehand copies what is on
 * screen into local variables and then closes the dialog, and the expectations run after the call
 * has returned.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "linkor/base/Exception.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/fRPCLErrMsg.h"
#include "tests/support/ModalScript.h"

namespace {

// What an error box showed.
struct ShownBox {
    // The defaults differ from a real error box, so if no box was recorded the icon and button
    // checks fail.
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// The step keeps a reference to shown, which must therefore outlive the script. The values are
// copied before the answer, while the dialog is still open.
ModalScript::Step Record(ShownBox& shown) {
    return [&shown](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        shown = {box.windowTitle(), box.text(), box.icon(), static_cast<int>(box.buttons().size())};
        AnswerMessageBox(dialog, QMessageBox::Ok);
    };
}

TEST(ShowErrorText, ShowsTheTextInAnErrorBoxWithOneOkButton) {
    ShownBox shown;
    ModalScript script;
    script.Expect(MessageBoxObjectName, Record(shown));
    ShowErrorText("The server refused the codes.");
    EXPECT_EQ(shown.text, QStringLiteral("The server refused the codes."));
    EXPECT_EQ(shown.caption, QStringLiteral("Error"));
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, 1);
}

TEST(RPCLShowException, ShowsTheMessageAndAnEmptyOneEmpty) {
    for (const QString& message : {QStringLiteral("Connection lost"), QString()}) {
        ShownBox shown;
        ModalScript script;
        script.Expect(MessageBoxObjectName, Record(shown));
        TfrmErrMsg::RPCLShowException(nullptr, Exception(message));
        // For the empty message this check would pass even without a box, since the text starts
        // empty; the icon check proves that one appeared.
        EXPECT_EQ(shown.text, message);
        EXPECT_EQ(shown.icon, QMessageBox::Critical);
    }
}

TEST(TfrmErrMsg, LayoutAsDesigned) {
    // The form is never shown, so these values are the ones its constructor sets.
    TfrmErrMsg window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Error Encountered"));
    EXPECT_EQ(window.size(), QSize(278, 126));
    EXPECT_EQ(window.pos(), QPoint(325, 293));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.mmoErrorMessage->geometry(), QRect(5, 10, 266, 83));
    EXPECT_FALSE(window.mmoErrorMessage->isReadOnly());
    // An empty Qt document still has one block.
    EXPECT_EQ(window.mmoErrorMessage->document()->blockCount(), 1);
    EXPECT_EQ(window.Button1->geometry(), QRect(78, 97, 110, 24));
    // Tab moves from the button to the text field.
    EXPECT_EQ(window.Button1->nextInFocusChain(), window.mmoErrorMessage);
}

TEST(ShowAboutWindow, ShowsAnEmptyFirstLineAndTheVersionSecond) {
    QString caption;
    QStringList lines;
    ModalScript script;
    script.Expect("frmErrMsg", [&](QDialog& dialog) {
        caption = dialog.windowTitle();
        // Splitting keeps the empty first line as an entry of its own, so a missing or extra line
        // break changes the list.
        lines = FindChild<QPlainTextEdit>(dialog, "mmoErrorMessage")
                    ->toPlainText()
                    .split(QLatin1Char('\n'));
        ClickButton(dialog, "Button1");
    });
    ShowAboutWindow("ZQR*1.1*65");
    EXPECT_EQ(caption, QStringLiteral("About RPCLinkor"));
    EXPECT_EQ(lines, (QStringList{QString(), "RPCLinkor Version is ZQR*1.1*65"}));
}

}  // namespace
