// Every window of the windows layer, as a screen reader and a translator meet
// it: each control that takes the keyboard or shows a text has a name to read,
// each designed control that takes the keyboard says what it is for, and every
// text the windows show goes through the translation machinery with the
// English text as its source.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <functional>
#include <memory>

#include "linkor/client/fPlinkpw.h"
#include "linkor/client/fSSHUsername.h"
#include "linkor/settings/ZQRFontDialog.h"
#include "linkor/settings/fSgnonDlg.h"
#include "linkor/signon/DivisionSelection.h"
#include "linkor/signon/Loginfrm.h"
#include "linkor/signon/SelDiv.h"
#include "linkor/signon/SignonNotification.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/signon/VCEdit.h"
#include "linkor/signon/fVCEdit.h"
#include "linkor/signon/frmSignonMessage.h"
#include "linkor/util/LinkorTranslation.h"
#include "linkor/util/fRPCLErrMsg.h"
#include "tests/signon_windows/SignonWindowDriving.h"
#include "tests/support/TranslatorsFile.h"

namespace {

// What every window needs to be made.
class WindowMaking : public testing::Test, protected SignonWindowMakings {
  protected:
    // Both members are built from the base's ui and component, which exist by then because a base
    // is constructed before the members of the derived class.
    DivisionChoice choice{{"2", "1^MAIN CAMPUS^500^1", "2^ANNEX^612^0"}, 2, ui};
    SignonNotification notification{component};

    // name is the object name the window must have. make builds a new window on each call and is
    // handed the fixture, since the table is static and outlives the fixture of any one test.
    struct Window {
        const char* name;
        std::function<std::unique_ptr<QWidget>(WindowMaking&)> make;
    };
    static const std::vector<Window>& Windows();
};

// Form is named by the caller and Needs is deduced. The arguments go on as lvalue references, so a
// form's constructor is given the fixture's own object and no temporary. With no arguments the
// form is default-constructed.
template <typename Form, typename... Needs>
std::unique_ptr<QWidget> Make(Needs&... needs) {
    return std::make_unique<Form>(needs...);
}

const std::vector<WindowMaking::Window>& WindowMaking::Windows() {
    // Built once, at the first call. The lambdas capture nothing, so no entry can hold on to a
    // fixture that is gone. A new window added here is covered by the naming and translation tests
    // below.
    static const std::vector<Window> windows = {
        {"frmSignon", [](WindowMaking& w) { return Make<TfrmSignon>(w.logic); }},
        {"frmVCEdit", [](WindowMaking& w) { return Make<TfrmVCEdit>(w.change); }},
        {"SelDivForm", [](WindowMaking& w) { return Make<TSelDivForm>(w.choice); }},
        {"frmSignonMsg", [](WindowMaking& w) { return Make<TfrmSignonMsg>(w.notification); }},
        {"frmSignonConfig", [](WindowMaking&) { return Make<TfrmSignonConfig>(); }},
        {"frmSignonDialog", [](WindowMaking&) { return Make<TfrmSignonDialog>(); }},
        {"FontDialog1", [](WindowMaking&) { return Make<TZQRFontDialog>(); }},
        {"frmErrMsg", [](WindowMaking&) { return Make<TfrmErrMsg>(); }},
        {"fPlinkPassword", [](WindowMaking&) { return Make<TfPlinkPassword>(); }},
        {"SSHUsername", [](WindowMaking&) { return Make<TSSHUsername>(); }},
    };
    return windows;
}

// A widget with a focus proxy passes the focus on, so the proxy is the one to check. isVisibleTo()
// is asked instead of isVisible() because these windows are not shown: it tells whether the
// control would appear together with its window.
bool TakesTheKeyboard(const QWidget& widget) {
    return (widget.focusPolicy() & Qt::TabFocus) && widget.focusProxy() == nullptr &&
           widget.isVisibleTo(widget.window());
}

// Qt gives the inner parts of its own widgets names that begin with "qt_" or none at all. Those
// parts need a name to read but no description.
bool Designed(const QWidget& widget) {
    return !widget.objectName().isEmpty() && !widget.objectName().startsWith(QStringLiteral("qt_"));
}

// A widget without an accessible interface reads as empty, so it fails the checks for a text
// instead of crashing them.
QString Read(QWidget& widget, QAccessible::Text what) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
    return face != nullptr ? face->text(what) : QString();
}

TEST_F(WindowMaking, EveryControlHasANameToReadAndTheDesignedOnesADescription) {
    for (const Window& window : Windows()) {
        SCOPED_TRACE(window.name);
        const std::unique_ptr<QWidget> form = window.make(*this);
        ASSERT_EQ(form->objectName(), QString::fromLatin1(window.name));
        int read = 0;
        for (QWidget* control : form->findChildren<QWidget*>()) {
            const bool takesKeys = TakesTheKeyboard(*control);
            const bool isLabel = qobject_cast<QLabel*>(control) != nullptr;
            // A label is read aloud although it does not take the keyboard, so it needs a name;
            // the description is asked only of designed controls that take keys.
            if (!takesKeys && !isLabel) {
                continue;
            }
            SCOPED_TRACE(control->objectName().toStdString() + " (" +
                         control->metaObject()->className() + ")");
            EXPECT_FALSE(Read(*control, QAccessible::Name).isEmpty());
            if (takesKeys && Designed(*control)) {
                EXPECT_FALSE(Read(*control, QAccessible::Description).isEmpty());
            }
            ++read;
        }
        // Without this a window in which no control was found would pass with nothing checked.
        EXPECT_GT(read, 0);
    }
}

TEST_F(WindowMaking, TheCodeFieldsReadAsWhatTheyAre) {
    // The names to read carry neither the "&" nor the colon of the captions on screen: the label
    // "&Old verify code:" stands beside a field that reads "Old Verify Code".
    const struct {
        const char* window;
        const char* control;
        const char* name;
    } cases[] = {
        {"frmSignon", "accessCode", "Access Code"},
        {"frmSignon", "verifyCode", "Verify Code"},
        {"frmVCEdit", "edtOldVC", "Old Verify Code"},
        {"frmVCEdit", "edtNewVC", "New Verify Code"},
        {"frmVCEdit", "edtConfirmVC", "Confirm New Verify Code"},
        {"fPlinkPassword", "edtPassword", "Plink Password"},
        {"SSHUsername", "edtUsername", "SSH Username"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "." + c.control);
        for (const Window& window : Windows()) {
            if (QLatin1String(window.name) != QLatin1String(c.window)) {
                continue;
            }
            const std::unique_ptr<QWidget> form = window.make(*this);
            auto* control = form->findChild<QWidget*>(QString::fromLatin1(c.control));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(Read(*control, QAccessible::Name), QString::fromLatin1(c.name));
        }
    }
}

// Every text a window shows or gives a screen reader, in a fixed order.
QStringList TextsOf(QWidget& form) {
    // The order follows the tree of widgets, so two windows made in the same way give lists that
    // can be compared index by index. Empty texts stay in the list for that reason.
    QStringList texts{form.windowTitle()};
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        texts << widget->accessibleName() << widget->accessibleDescription();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts << button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            texts << group->title();
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            // All entries of the list, not only the one selected.
            for (int i = 0; i < list->count(); ++i) {
                texts << list->itemText(i);
            }
        }
    }
    return texts;
}

TEST_F(WindowMaking, EveryTextIsTheEnglishSourceOfATranslation) {
    const QSet<QString> sources = SourceTexts(LINKOR_SOURCE_TRANSLATION);
    ASSERT_FALSE(sources.isEmpty());
    for (const Window& window : Windows()) {
        SCOPED_TRACE(window.name);
        // Taken before the translator is installed. The window is a temporary and is gone at the
        // end of this statement, so it cannot be retranslated later.
        const QStringList english = TextsOf(*window.make(*this));
        AskedTexts brackets(true);
        ASSERT_TRUE(QCoreApplication::installTranslator(&brackets));
        // A second window is made, so that texts set during construction also pass through the
        // translator, which notes every text it is asked for.
        const QStringList translated = TextsOf(*window.make(*this));
        // Removed before the next window's turn, or its English texts would come out in brackets
        // too.
        QCoreApplication::removeTranslator(&brackets);
        for (const QString& asked : brackets.Asked()) {
            // Else lupdate has not been run since the text was written.
            EXPECT_TRUE(AskedTexts::QtsOwn(asked) || sources.contains(asked))
                << qPrintable(asked) << " is missing from translations/linkor_en.ts";
        }
        // An ASSERT, because the loop below uses one index for both lists.
        ASSERT_EQ(translated.size(), english.size());
        for (qsizetype i = 0; i < english.size(); ++i) {
            if (!english.at(i).isEmpty()) {
                // "Access Code:" must come back as "[Access Code:]". A text without brackets did
                // not go through the translation, and one with two pairs went through it twice.
                EXPECT_EQ(translated.at(i), QLatin1Char('[') + english.at(i) + QLatin1Char(']'));
            }
        }
    }
}

TEST_F(WindowMaking, AReleasedTranslationChangesTheCaptionsItTranslatesOnly) {
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(LINKOR_TEST_TRANSLATION)))
        << "cannot load " << LINKOR_TEST_TRANSLATION;
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    {
        // This form lives in a block of its own, so it is gone before the translator is removed;
        // the form made afterwards shows that the English captions return.
        TfrmSignon form(logic);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Mervo-Anmeldung"));
        EXPECT_EQ(form.Label1->text(), QStringLiteral("Zugangscode:"));
        EXPECT_EQ(form.accessCode->accessibleName(), QStringLiteral("Zugangscode"));
        // Not in the translation: the English source.
        EXPECT_EQ(form.Label2->text(), QStringLiteral("Verify Code:"));
    }
    QCoreApplication::removeTranslator(&german);
    TfrmSignon form(logic);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Mervo Sign-on"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Access Code:"));
}

TEST_F(WindowMaking, ADeploymentsTranslationIsFoundForTheUsersLanguage) {
    QTemporaryDir empty, deployed;
    ASSERT_TRUE(empty.isValid() && deployed.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(LINKOR_TEST_TRANSLATION),
                            deployed.filePath(QStringLiteral("linkor_de.qm"))));
    // The empty directory comes first, so the search has to go on to the second one when the first
    // holds no file.
    const QStringList directories{empty.path(), deployed.path()};
    const struct {
        const char* locale;
        bool found;
        const char* caption;
    } cases[] = {
        {"de_DE", true, "Mervo-Anmeldung"},
        // A country without its own file takes its language's.
        {"de_AT", true, "Mervo-Anmeldung"},
        {"fr_FR", false, "Mervo Sign-on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Owns the translator, or null when no file was found. Qt takes a translator out of use
        // when it is destroyed, so the German of one pass cannot leak into the fr_FR case, which
        // must show the English title. The form is declared later and so is destroyed before it.
        const std::unique_ptr<QTranslator> installed(
            InstallLinkorTranslation(QLocale(QString::fromLatin1(c.locale)), directories));
        TfrmSignon form(logic);
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(installed != nullptr, c.found);
    }
}

}  // namespace
