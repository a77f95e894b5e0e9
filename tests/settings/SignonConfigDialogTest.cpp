#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "linkor/settings/RadioGroup.h"
#include "linkor/settings/fSgnonDlg.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "tests/settings/SignonFixture.h"
#include "tests/support/ModalScript.h"

namespace {

const QString Dialog = QStringLiteral("frmSignonConfig");
const QString Question = QStringLiteral("frmSignonDialog");

using SignonConfigDialog = SignonAppearance;

// ShowModal blocks until the dialog closes, so the script has to be in place before this is
// called. A new configuration object per call makes every opening start from the stored settings.
int Open() {
    TSignonConfiguration configuration;
    return configuration.ShowModal();
}

// The names are copied into the step because it runs later, when the caller's list is gone.
ModalScript::Step Clicks(QStringList names) {
    return [names](QDialog& dialog) {
        for (const QString& name : names) {
            ClickButton(dialog, name);
        }
    };
}

TEST_F(SignonConfigDialog, PositionCurrentStoresTopThenLeftAndTheWindowGoesBackToItsDesign) {
    window_->move(100, 50);
    ModalScript script;
    script.Expect(Dialog, Clicks({"rgrWindowPositionItem1", "OKBtn"}));
    EXPECT_EQ(Open(), mrOk);
    // The order is mode, top, left: the window moved to x 100 and y 50 is stored as 1^50^100.
    EXPECT_EQ(Value("SignonPos"), QStringLiteral("1^50^100"));
    EXPECT_EQ(StoredSignonPos(), QStringLiteral("1^50^100"));
    EXPECT_EQ(CurrentSignonValues().Position(), QStringLiteral("1^50^100"));
    // Storing the place does not leave the window there; it returns to its design position and
    // size after the dialog.
    EXPECT_EQ(window_->pos(), QPoint(DesignLeft, DesignTop));
    EXPECT_EQ(window_->size(), QSize(DesignWidth, DesignHeight));
}

TEST_F(SignonConfigDialog, SizeNormalDeletesAStoredSize) {
    Store("SignonSiz", "2^800^600");
    // -1 already means that no item is selected, so -2 shows that the step did not run.
    int shownItem = -2;
    ModalScript script;
    script.Expect(Dialog, [&shownItem](QDialog& dialog) {
        shownItem = FindChild<TRadioGroup>(dialog, "rgrWindowSize")->ItemIndex();
        // Clicks only builds a step, so it is called here with the dialog at once.
        Clicks({"rgrWindowSizeItem0", "OKBtn"})(dialog);
    });
    Open();
    EXPECT_EQ(shownItem, 2);
    // Item 0 is the default, so its entry is deleted and not written as 0. Reading the missing
    // entry then gives "0".
    EXPECT_FALSE(Exists("SignonSiz"));
    EXPECT_EQ(StoredSignonSiz(), QStringLiteral("0"));
    // Settings left as they were are not touched: their empty values stay.
    EXPECT_TRUE(Exists("IntroTextClr"));
}

TEST_F(SignonConfigDialog, ATextColourIsWrittenAndTheDefaultOneDeletedAgain) {
    {
        // The click on Button1 leads to the question and, after NO, to the font dialog. OKBtn is
        // pressed once both are closed, which is what saves the choice.
        ModalScript script;
        script.Expect(Dialog, Clicks({"Button1", "OKBtn"}))
            .Expect(Question, Clicks({"btnNO"}))
            .Expect("FontDialog1", [](QDialog& dialog) {
                auto* colours = FindChild<QComboBox>(dialog, "cbxColor");
                colours->setCurrentIndex(colours->findText("Red"));
                ClickButton(dialog, "btnOK");
            });
        Open();
    }
    // Colours are stored as decimal text, and pure red, RGBToColor(255, 0, 0), becomes 255.
    EXPECT_EQ(Value("IntroTextClr"), QStringLiteral("255"));
    EXPECT_EQ(Value("IntroBackClr"), QString()) << "the background stays the default";
    EXPECT_EQ(Value("IntroTextFont"), QString()) << "the face and size stay the default";
    EXPECT_EQ(intro_->DefAttributes().Color(), RGBToColor(255, 0, 0));
    {
        ModalScript script;
        // OK to the question means the default look, so no font dialog is expected this time and
        // the stored colour is deleted.
        script.Expect(Dialog, Clicks({"Button1", "OKBtn"})).Expect(Question, Clicks({"btnOK"}));
        Open();
    }
    EXPECT_FALSE(Exists("IntroTextClr"));
    EXPECT_EQ(intro_->DefAttributes().Color(), clWindowText);
}

TEST_F(SignonConfigDialog, AFontWithStylesIsStoredAsFaceSizeAndLetters) {
    ModalScript script;
    script.Expect(Dialog, Clicks({"Button1", "OKBtn"}))
        .Expect(Question, Clicks({"btnNO"}))
        .Expect("FontDialog1", [](QDialog& dialog) {
            auto* chooser = dialog.findChild<QFontDialog*>("fontChooser");
            // As the user picks them: the family shown, size 14, bold, underlined.
            QFont font(chooser->currentFont().family(), 14);
            font.setBold(true);
            font.setUnderline(true);
            chooser->setCurrentFont(font);
            ClickButton(dialog, "btnOK");
        });
    Open();
    // Face and size share one entry, joined by a caret. The styles go into an entry of their own
    // with a letter for each: bold and underline give BU.
    EXPECT_EQ(Value("IntroTextFont"), QStringLiteral("Courier New^14"));
    EXPECT_EQ(Value("IntroTextStyle"), QStringLiteral("BU"));
    EXPECT_EQ(intro_->DefAttributes().Size(), 14);
}

TEST_F(SignonConfigDialog, ANewBackgroundIsStoredAsSignedDecimalAndTheStandardOneDeleted) {
    {
        ModalScript script;
        // Item 1 is "Select New". It first asks about the standard background, and NO then opens
        // the colour dialog.
        script.Expect(Dialog, Clicks({"rgrIntroBackClrItem1", "OKBtn"}))
            .Expect(Question, Clicks({"btnNO"}))
            .Expect("ColorDialog1", [](QDialog& dialog) {
                auto& colours = static_cast<QColorDialog&>(dialog);
                colours.setCurrentColor(QColor(0, 0, 255));
                // The dialog is accepted directly, so the test does not depend on the colour
                // dialog's own buttons.
                colours.accept();
            });
        Open();
    }
    EXPECT_EQ(Value("IntroBackClr"), QString::number(RGBToColor(0, 0, 255)));
    EXPECT_EQ(intro_->palette().color(QPalette::Base), QColor(0, 0, 255));
    {
        ModalScript script;
        // Item 1 is picked again, but OK to the question asks for the standard background, so the
        // entry goes away and the colour is clWindow.
        script.Expect(Dialog, Clicks({"rgrIntroBackClrItem1", "OKBtn"}))
            .Expect(Question, Clicks({"btnOK"}));
        Open();
    }
    EXPECT_FALSE(Exists("IntroBackClr"));
    EXPECT_EQ(CurrentSignonValues().BackColor(), clWindow);
}

TEST_F(SignonConfigDialog, DefaultsConfirmedDeleteEverythingAndRestoreTheDesign) {
    Store("SignonPos", "1^5^6");
    Store("SignonSiz", "2^300^200");
    Store("IntroBackClr", "255");
    Store("IntroTextFont", "Arial^20");
    // The window is moved and resized away from its design, as otherwise the geometry check below
    // would hold without a reset.
    window_->setGeometry(5, 6, 300, 200);
    QString question;
    ModalScript script;
    // OKBtn is not clicked: once the warning is confirmed, the dialog closes by itself with
    // mrDefaults.
    script.Expect(Dialog, Clicks({"btnDefaults"}))
        .Expect(MessageBoxObjectName, [&question](QDialog& dialog) {
            question = static_cast<QMessageBox&>(dialog).text();
            EXPECT_EQ(static_cast<QMessageBox&>(dialog).icon(), QMessageBox::Warning);
            AnswerMessageBox(dialog, QMessageBox::Yes);
        });
    EXPECT_EQ(Open(), mrDefaults);
    EXPECT_EQ(question,
              QStringLiteral("Are you sure you want to reset all settings to their defaults?"));
    // The list includes IntroTextClr and IntroTextStyle, which this test did not store; the reset
    // removes them too.
    for (const char* name : {"SignonPos", "SignonSiz", "IntroBackClr", "IntroTextClr",
                             "IntroTextFont", "IntroTextStyle"}) {
        EXPECT_FALSE(Exists(name)) << name;
    }
    EXPECT_EQ(StoredSignonPos(), QStringLiteral("0"));
    EXPECT_EQ(StoredSignonSiz(), QStringLiteral("0"));
    EXPECT_EQ(window_->geometry(), QRect(DesignLeft, DesignTop, DesignWidth, DesignHeight));
    EXPECT_EQ(intro_->DefAttributes().Name(), QStringLiteral("Courier New"));
}

TEST_F(SignonConfigDialog, DefaultsDeclinedAndCancelLeaveTheRegistry) {
    Store("SignonPos", "1^5^6");
    {
        ModalScript script;
        script.Expect(Dialog, Clicks({"btnDefaults"}))
            .Expect(MessageBoxObjectName,
                    [](QDialog& dialog) { AnswerMessageBox(dialog, QMessageBox::No); });
        // mrDefaults comes back even after No, so the result tells which button was used and not
        // whether anything was reset.
        EXPECT_EQ(Open(), mrDefaults);
    }
    EXPECT_EQ(Value("SignonPos"), QStringLiteral("1^5^6"));
    {
        ModalScript script;
        // An item is changed before cancelling, to show that a choice is not stored until OK.
        script.Expect(Dialog, Clicks({"rgrWindowPositionItem0", "CancelBtn"}));
        EXPECT_EQ(Open(), mrCancel);
    }
    EXPECT_EQ(Value("SignonPos"), QStringLiteral("1^5^6"));
    {
        ModalScript script;
        // Escape has to give the same result as the Cancel button.
        script.Expect(Dialog, [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        EXPECT_EQ(Open(), mrCancel);
    }
    EXPECT_EQ(Value("SignonPos"), QStringLiteral("1^5^6"));
}

TEST_F(SignonConfigDialog, OpeningTwiceWorksTheSameAndSwitchesTheHelpFile) {
    WriteRegistryString(RegistryRoot::LocalMachine, "Software\\Mervo\\Linkor", "LinkorDr",
                        "/opt/linkor");
    TLinkorApplication::SetHelpFile("application.hlp");
    for (int opening = 0; opening < 2; ++opening) {
        QString helpWhileOpen;
        window_->move(100 + opening, 50);
        ModalScript script;
        script.Expect(Dialog, [&helpWhileOpen](QDialog& dialog) {
            helpWhileOpen = TLinkorApplication::HelpFile();
            EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QWidget*>("CancelBtn"));
            Clicks({"rgrWindowPositionItem1", "OKBtn"})(dialog);
        });
        EXPECT_EQ(Open(), mrOk);
        EXPECT_EQ(helpWhileOpen,
                  QStringLiteral("/opt/linkor") + QDir::separator() + QStringLiteral("novhelp.hlp"))
            << "the machine's directory joined with the native separator";
        EXPECT_EQ(TLinkorApplication::HelpFile(), QStringLiteral("application.hlp"));
        EXPECT_EQ(Value("SignonPos"), QStringLiteral("1^50^%1").arg(100 + opening));
    }
    TLinkorApplication::SetHelpFile(QString());
}

// A stored setting and the index of the radio item it should select, where -1 stands for no item.
struct ModeCase {
    const char* name;
    const char* stored;
    int item;
};

// Joins the fixture with a parameter, so the stored values and the window are available to each
// case.
class SignonConfigModes : public SignonAppearance, public testing::WithParamInterface<ModeCase> {};

TEST_P(SignonConfigModes, TheStoredModeSelectsItsItem) {
    Store("SignonPos", GetParam().stored);
    int shown = -2;
    ModalScript script;
    script.Expect(Dialog, [&shown](QDialog& dialog) {
        shown = FindChild<TRadioGroup>(dialog, "rgrWindowPosition")->ItemIndex();
        ClickButton(dialog, "CancelBtn");
    });
    Open();
    EXPECT_EQ(shown, GetParam().item);
}

// Modes 0, 1 and 2 select the item of the same number. A mode above two falls back to the last
// item, so 7^2^3 gives 2, while a negative one selects nothing and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignonConfigModes,
    testing::Values(ModeCase{"Center", "0", 0}, ModeCase{"Current", "1^2^3", 1},
                    ModeCase{"Remember", "2^2^3", 2}, ModeCase{"AboveTwo", "7^2^3", 2},
                    ModeCase{"Negative", "-1^2^3", -1}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(SignonConfigDialog, AModeThatIsNoNumberFailsBeforeTheDialogOpens) {
    Store("SignonPos", "x^2^3");
    TLinkorApplication::SetHelpFile("application.hlp");
    // The script is left without steps because no dialog may open: reading the mode "x" throws
    // first.
    ModalScript script;
    EXPECT_THROW(Open(), EConvertError);
    // The error comes before the help file is switched, so there is nothing to put back
    // afterwards.
    EXPECT_EQ(TLinkorApplication::HelpFile(), QStringLiteral("application.hlp"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    TLinkorApplication::SetHelpFile(QString());
}

TEST_F(SignonConfigDialog, WithoutASignonWindowSavingKeepsTheStoredPlace) {
    // The window is unregistered before it is destroyed, so the settings code keeps no pointer to
    // a deleted window.
    SetSignonAppearanceWindow(nullptr, nullptr);
    window_.reset();
    Store("SignonPos", "1^40^30");
    ModalScript script;
    script.Expect(Dialog, Clicks({"rgrWindowPositionItem2", "rgrWindowSizeItem1", "OKBtn"}));
    EXPECT_EQ(Open(), mrOk);
    // With no window to measure, the stored top 40 and left 30 are kept and the mode alone changes
    // from 1 to 2.
    EXPECT_EQ(Value("SignonPos"), QStringLiteral("2^40^30"));
    // This test stores no size beforehand, so the design width and height are written behind the
    // new mode.
    EXPECT_EQ(Value("SignonSiz"), QStringLiteral("1^%1^%2").arg(DesignWidth).arg(DesignHeight));
}

TEST(SignonConfigLayout, AsDesigned) {
    TfrmSignonConfig dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sign-on Properties"));
    EXPECT_EQ(dialog.size(), QSize(366, 236));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog.rgrWindowPosition->geometry(), QRect(22, 22, 111, 74));
    EXPECT_EQ(dialog.rgrWindowSize->geometry(), QRect(146, 22, 111, 74));
    EXPECT_EQ(dialog.GroupBox1->geometry(), QRect(22, 110, 235, 110));
    EXPECT_EQ(dialog.rgrIntroBackClr->geometry(), QRect(14, 22, 206, 37));
    EXPECT_EQ(dialog.Button1->geometry(), QRect(14, 73, 89, 25));
    EXPECT_EQ(dialog.OKBtn->geometry(), QRect(286, 7, 70, 25));
    EXPECT_EQ(dialog.CancelBtn->geometry(), QRect(286, 44, 70, 25));
    EXPECT_EQ(dialog.btnDefaults->geometry(), QRect(286, 81, 70, 24));
    EXPECT_EQ(dialog.HelpBtn->geometry(), QRect(286, 117, 70, 25));
    EXPECT_TRUE(dialog.CancelBtn->isDefault());
    EXPECT_EQ(dialog.btnDefaults->text(), QStringLiteral("&Defaults"));
    EXPECT_EQ(dialog.rgrWindowPosition->Button(2)->text(), QStringLiteral("Remember"));
    EXPECT_EQ(dialog.rgrIntroBackClr->Button(1)->text(), QStringLiteral("Select New"));

    // Tab order: Cancel, Defaults, the position group, the size group, the
    // intro text group, OK, Help.
    QList<QWidget*> order;
    // The focus chain is a ring that also holds widgets the Tab key skips, so those are filtered
    // out. The walk ends at HelpBtn, and the limit of 20 stops it from circling on if that button
    // is not met.
    for (QWidget* w = dialog.CancelBtn; order.size() < 20; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            order.append(w);
        }
        if (w == dialog.HelpBtn) {
            break;
        }
    }
    // Radio buttons are listed singly, 3 + 3 + 2 of them, which with the five push buttons makes
    // 13 entries, below the limit of the walk.
    const QList<QWidget*> expected{dialog.CancelBtn,
                                   dialog.btnDefaults,
                                   dialog.rgrWindowPosition->Button(0),
                                   dialog.rgrWindowPosition->Button(1),
                                   dialog.rgrWindowPosition->Button(2),
                                   dialog.rgrWindowSize->Button(0),
                                   dialog.rgrWindowSize->Button(1),
                                   dialog.rgrWindowSize->Button(2),
                                   dialog.rgrIntroBackClr->Button(0),
                                   dialog.rgrIntroBackClr->Button(1),
                                   dialog.Button1,
                                   dialog.OKBtn,
                                   dialog.HelpBtn};
    EXPECT_EQ(order, expected);
}

TEST(SignonQuestionLayout, AsDesignedAndOnlyOkAnswersYes) {
    TfrmSignonDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configuration Selection Question"));
    EXPECT_EQ(dialog.size(), QSize(318, 154));
    EXPECT_EQ(dialog.Label1->geometry(), QRect(32, 8, 214, 96));
    EXPECT_EQ(dialog.Label1->text(),
              QStringLiteral("Do you want to use the standard Windows Window Background Color?"));
    EXPECT_TRUE(dialog.Label1->wordWrap());
    EXPECT_TRUE(dialog.btnOK->isDefault());
    EXPECT_EQ(dialog.btnOK->geometry(), QRect(48, 120, 75, 25));
    EXPECT_EQ(dialog.btnNO->geometry(), QRect(160, 120, 75, 25));

    // Escape and closing the window count as no, so leaving the question without an answer does
    // not choose the standard setting.
    const struct {
        std::function<void(QDialog&)> answer;
        bool yes;
    } answers[] = {{Clicks({"btnOK"}), true},
                   {Clicks({"btnNO"}), false},
                   {[](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
                   {[](QDialog& d) { d.close(); }, false}};
    for (const auto& answer : answers) {
        ModalScript script;
        script.Expect(Question, answer.answer);
        // The dialogs are run through the same function that returns the yes or no, so the check
        // covers how its result is derived and not just the buttons.
        EXPECT_EQ(AskSignonQuestion("Question?", nullptr), answer.yes);
    }
}

}  // namespace
