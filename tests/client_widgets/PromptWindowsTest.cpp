// The SSH user name and plink password prompts as the Qt sign-on user
// interface opens them: layout, masking, and the answer however they close.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "linkor/signon/QtSignonUserInterface.h"
#include "tests/support/ModalScript.h"

namespace {

// Runs the same checks over a table of prompts, so that a further prompt needs only a new row.
// Opening a prompt blocks until its dialog closes, so a ModalScript must be told beforehand which
// window to expect and what to do in it, and that step has to close the dialog. The answer then
// comes back as the return value of open.
struct Prompt {
    const char* name;
    QString window;
    QString caption;
    QSize size;
    QString field;
    QStringList labels;
    bool masked;
    std::function<QString(SignonUserInterface&)> open;
};

// The labels stand in the order LabelTexts collects them, and their odd spacing is compared
// exactly.
const Prompt Prompts[] = {
    {"user name",
     "SSHUsername",
     "Enter SSH username",
     QSize(297, 109),
     "edtUsername",
     {"Enter the username for the SSH connection:",
      "Or Enter it on the  command line as  SSHUser=username"},
     false,
     [](SignonUserInterface& ui) { return ui.PromptSSHUser(); }},
    {"plink password",
     "fPlinkPassword",
     "Enter Plink Password",
     QSize(267, 98),
     "edtPassword",
     {"Enter your Plink Password - or enter it on the ", "Command Line as  SSHpw=password"},
     true,
     [](SignonUserInterface& ui) { return ui.PromptPlinkPassword(); }},
};

// A label that is not found is left out, so the list comes out shorter and the comparison in the
// test fails.
QStringList LabelTexts(QDialog& dialog) {
    QStringList texts;
    for (const char* name : {"lblPrompt", "lblCommandLine"}) {
        if (auto* label = FindChild<QLabel>(dialog, QString::fromLatin1(name))) {
            texts.append(label->text());
        }
    }
    return texts;
}

TEST(PromptWindows, LayoutAndMasking) {
    QtSignonUserInterface ui;
    for (const Prompt& prompt : Prompts) {
        SCOPED_TRACE(prompt.name);
        ModalScript script;
        script.Expect(prompt.window, [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), prompt.caption);
            EXPECT_EQ(dialog.size(), prompt.size);
            EXPECT_EQ(LabelTexts(dialog), prompt.labels);
            auto* field = FindChild<QLineEdit>(dialog, prompt.field);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->echoMode(), prompt.masked ? QLineEdit::Password : QLineEdit::Normal);
            // The field must have the focus from the start, so that the user can type without
            // clicking first.
            EXPECT_EQ(dialog.focusWidget(), field);
            auto* ok = FindChild<QPushButton>(dialog, QStringLiteral("btnOk"));
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->text(), QStringLiteral("OK"));
            EXPECT_TRUE(ok->isDefault());
            ClickButton(dialog, QStringLiteral("btnOk"));
        });
        // OK with nothing typed gives an empty answer.
        EXPECT_EQ(prompt.open(ui), QString());
        // Shows that the expected window really opened; otherwise its checks would have been
        // passed over unnoticed.
        EXPECT_EQ(script.Remaining(), 0U);
    }
}

// OK, Enter, Escape and the title bar all end the prompt with what was typed.
TEST(PromptWindows, TheAnswerIsWhatWasTypedHoweverItCloses) {
    // Escape and the title bar usually discard an entry, but here they must return it just as OK
    // does.
    const struct {
        const char* how;
        std::function<void(QDialog&)> close;
    } endings[] = {
        {"OK", [](QDialog& d) { ClickButton(d, QStringLiteral("btnOk")); }},
        {"Enter", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"title bar", [](QDialog& d) { d.close(); }},
    };
    QtSignonUserInterface ui;
    for (const Prompt& prompt : Prompts) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(std::string(prompt.name) + ", " + ending.how);
            ModalScript script;
            script.Expect(prompt.window, [&](QDialog& dialog) {
                // Capitals, a dash, a blank and a digit show that the text comes back unchanged,
                // from the masked field too.
                TypeInto(dialog, prompt.field, QStringLiteral("Typed-Value 1"));
                ending.close(dialog);
            });
            EXPECT_EQ(prompt.open(ui), QStringLiteral("Typed-Value 1"));
            EXPECT_EQ(script.Remaining(), 0U);
        }
    }
}

}  // namespace
