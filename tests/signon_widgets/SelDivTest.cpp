// The division selection window over its logic: layout, the user's ways to
// choose or not, and the whole choice inside a signed-on connection.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "linkor/client/Trpcl.h"
#include "linkor/signon/DivisionSelection.h"
#include "linkor/signon/QtSignonUserInterface.h"
#include "linkor/signon/SelDiv.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"
#include "tests/support/ModalScript.h"
#include "tests/support/RegistrySandbox.h"

using namespace ServerProcedure;

namespace {

const QString WindowName = QStringLiteral("SelDivForm");
// The first line is the count, and each later line holds a running number, the name, the division
// number and a flag. "2^ANNEX^612^1" is listed as "(612) ANNEX" and is selected when the window
// opens because its last piece is 1.
const QStringList CampusLines = {"3", "1^MAIN CAMPUS^500^0", "2^ANNEX^612^1", "3^CLINIC^45^0"};
const QString NotSelected = QStringLiteral("A Division was not selected!");
const QString HelpText = QStringLiteral(
    "Select a division from the list and click OK.  A division must be selected in order to "
    "continue with your signon.  To abort process click on Cancel but signon will NOT be "
    "completed.");

// Texts in the order the window shows them, which need not be the order of the server's lines. A
// missing list box gives an empty result, so the caller's comparison fails instead of the test
// crashing.
QStringList ListEntries(QDialog& dialog) {
    QStringList entries;
    if (auto* list = FindChild<QListWidget>(dialog, QStringLiteral("DivListBox"))) {
        for (int i = 0; i < list->count(); ++i) {
            entries.append(list->item(i)->text());
        }
    }
    return entries;
}

// Returns the empty string both when nothing is selected and when the list box is missing, so an
// expected "" does not tell those two apart.
QString SelectedEntry(QDialog& dialog) {
    auto* list = FindChild<QListWidget>(dialog, QStringLiteral("DivListBox"));
    const QList<QListWidgetItem*> selected =
        list ? list->selectedItems() : QList<QListWidgetItem*>();
    return selected.isEmpty() ? QString() : selected.constFirst()->text();
}

// The row counts in displayed order: row 0 of CampusLines is "(45) CLINIC", although MAIN CAMPUS
// comes first in the reply. A failed ASSERT here leaves only this helper; the calling test carries
// on.
void DoubleClickRow(QDialog& dialog, int row) {
    auto* list = FindChild<QListWidget>(dialog, QStringLiteral("DivListBox"));
    ASSERT_NE(list, nullptr);
    // visualItemRect gives viewport coordinates, so both mouse events must go to the viewport and
    // not to the list widget itself.
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    // The single click comes first so that the row is already selected when the double click acts
    // on the selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// The key is sent to the list and not to a button, so this covers what the window does with Return
// or Escape while the user is in the list.
void PressKey(QDialog& dialog, Qt::Key key) {
    auto* list = FindChild<QListWidget>(dialog, QStringLiteral("DivListBox"));
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, key);
}

// Members are built in the order declared and destroyed in reverse. Since installed is given a
// reference to ui, it must stay below it, so that it goes while ui still exists.
class SelDivWindow : public testing::Test {
  protected:
    // Answers every message box that the window opens and records its text.
    void AnswerMessages(ModalScript& script, int count) {
        // One expectation is queued for each box. The count has to match the boxes that the test
        // will cause, so callers derive it from the messages they expect.
        for (int i = 0; i < count; ++i) {
            script.Expect(MessageBoxObjectName, [this](QDialog& dialog) {
                // The cast is unchecked and relies on MessageBoxObjectName being given to message
                // boxes only. The text is read before the answer closes the box.
                messages.append(static_cast<QMessageBox&>(dialog).text());
                AnswerMessageBox(dialog, QMessageBox::Ok);
            });
        }
    }

    RegistrySandbox registry;
    QtSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    QStringList messages;
};

// Checks the form straight after construction, without showing it, so the sizes and positions are
// those set by the constructor.
TEST_F(SelDivWindow, ControlsStandAsDesigned) {
    DivisionChoice choice(CampusLines, 3, ui);
    TSelDivForm form(choice);
    EXPECT_EQ(form.objectName(), WindowName);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Division"));
    EXPECT_EQ(form.size(), QSize(360, 173));
    EXPECT_EQ(form.pos(), QPoint(368, 193));

    const struct {
        const char* name;
        QRect geometry;
        QString text;
    } controls[] = {
        {"DivLabel1", {8, 4, 268, 16}, "Must Select Division To Continue Signon!"},
        {"DivListBox", {7, 24, 346, 105}, {}},
        {"btnOK", {7, 136, 80, 30}, "&OK"},
        {"btnCancel", {139, 136, 80, 30}, "&Cancel"},
        {"btnHelp", {273, 136, 80, 30}, "&Help"},
    };
    // The list box has an empty text in the table that is not compared, because it is neither a
    // label nor a button. The trace names the control in a failure, and a missing control ends the
    // test.
    for (const auto& control : controls) {
        SCOPED_TRACE(control.name);
        QWidget* widget = FindChild<QWidget>(form, QString::fromLatin1(control.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), control.geometry);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), control.text);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), control.text);
        }
    }
    EXPECT_TRUE(form.btnOK->isDefault());
    EXPECT_FALSE(form.btnOK->icon().isNull());

    // Tab order: the list first, then the three buttons.
    QStringList order;
    QWidget* widget = form.DivListBox;
    for (int i = 0; i < 4; ++i) {
        order.append(widget->objectName());
        // The focus chain also holds the form itself and inner parts of the controls, so the walk
        // skips what Tab does not reach and what is not a direct child of the form. The chain is a
        // ring: with fewer than four such controls a name would repeat and the comparison would
        // fail.
        do {
            widget = widget->nextInFocusChain();
        } while (!(widget->focusPolicy() & Qt::TabFocus) || widget->parentWidget() != &form);
    }
    EXPECT_EQ(order, QStringList({"DivListBox", "btnOK", "btnCancel", "btnHelp"}));
}

// The user's ways through the window, each with the entry chosen and the
// messages shown on the way.
struct WindowCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and free of
    // spaces and punctuation.
    const char* name;
    QStringList lines;
    // Number of divisions, handed to DivisionChoice separately; in these cases it equals the first
    // of the lines.
    int count;
    // Entry selected before the user does anything; empty when no line carries the default flag.
    QString selectedAtStart;
    // Runs while the window is open. It may leave the window open, as the test then rejects it.
    std::function<void(QDialog&)> act;
    // Expected box texts in order. Their number also decides how many boxes the script is ready to
    // answer.
    QStringList messages;
    // Empty when the window ends without OK, even if a default entry was selected at that moment.
    QString chosen;
};

// Found by googletest through the argument's type, so that a failure prints the case name and not
// the bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class SelDivActions : public SelDivWindow, public testing::WithParamInterface<WindowCase> {};

TEST_P(SelDivActions, Choose) {
    const WindowCase& c = GetParam();
    ModalScript script;
    // Runs inside RunSelDivForm, while the window is modal. Both this and the message boxes must
    // therefore be queued before that call.
    script.Expect(WindowName, [&](QDialog& dialog) {
        EXPECT_EQ(SelectedEntry(dialog), c.selectedAtStart);
        c.act(dialog);
        // RunSelDivForm returns only once the window has closed, so an action that failed to close
        // it must not leave the test waiting.
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
    // Queued after the window's own expectation because these boxes open later, from within c.act
    // while the window's handler is still running.
    AnswerMessages(script, static_cast<int>(c.messages.size()));

    DivisionChoice choice(c.lines, c.count, ui);
    RunSelDivForm(choice);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(choice.ChosenEntry(), c.chosen);
}

// Both lines end in 0, so the window opens with nothing selected and OK has no entry to take.
const QStringList NoDefaultLines = {"2", "1^NORTH^7^0", "2^SOUTH^8^0"};

// ANNEX is the default in CampusLines, so the double-click case expects "(45) CLINIC" to prove
// that the clicked row replaces the default. With two flagged lines, FIRST and SECOND, the later
// one wins.
INSTANTIATE_TEST_SUITE_P(Window, SelDivActions,
                         testing::Values(WindowCase{"OkTakesTheDefault",
                                                    CampusLines,
                                                    3,
                                                    "(612) ANNEX",
                                                    [](QDialog& d) { ClickButton(d, "btnOK"); },
                                                    {},
                                                    "(612) ANNEX"},
                                         WindowCase{"EnterActsAsOk",
                                                    CampusLines,
                                                    3,
                                                    "(612) ANNEX",
                                                    [](QDialog& d) { PressKey(d, Qt::Key_Return); },
                                                    {},
                                                    "(612) ANNEX"},
                                         WindowCase{"DoubleClickActsAsOk",
                                                    CampusLines,
                                                    3,
                                                    "(612) ANNEX",
                                                    [](QDialog& d) { DoubleClickRow(d, 0); },
                                                    {},
                                                    "(45) CLINIC"},
                                         WindowCase{"LaterOfTwoDefaultsIsSelected",
                                                    {"2", "1^FIRST^10^1", "2^SECOND^20^1"},
                                                    2,
                                                    "(20) SECOND",
                                                    [](QDialog& d) { ClickButton(d, "btnOK"); },
                                                    {},
                                                    "(20) SECOND"},
                                         WindowCase{"OkWithNothingSelectedKeepsTheWindowOpen",
                                                    NoDefaultLines,
                                                    2,
                                                    "",
                                                    [](QDialog& d) {
                                                        // This click brings up the NotSelected box, which
                                                        // the queued expectation answers before the click
                                                        // returns. Only then does the visibility check show
                                                        // that the window survived it.
                                                        ClickButton(d, "btnOK");
                                                        EXPECT_TRUE(d.isVisible());
                                                        ClickButton(d, "btnCancel");
                                                    },
                                                    {NotSelected},
                                                    ""},
                                         WindowCase{"HelpExplainsAndEscapeCancels",
                                                    CampusLines,
                                                    3,
                                                    "(612) ANNEX",
                                                    [](QDialog& d) {
                                                        // The help box is answered in the same nested way.
                                                        // Escape afterwards must drop the default "(612)
                                                        // ANNEX", leaving the chosen entry empty.
                                                        ClickButton(d, "btnHelp");
                                                        EXPECT_TRUE(d.isVisible());
                                                        PressKey(d, Qt::Key_Escape);
                                                    },
                                                    {HelpText},
                                                    ""},
                                         WindowCase{"ClosingChoosesNothing",
                                                    CampusLines,
                                                    3,
                                                    "(612) ANNEX",
                                                    [](QDialog& d) { d.close(); },
                                                    {},
                                                    ""}),
                         [](const testing::TestParamInfo<WindowCase>& info) {
                             return std::string(info.param.name);
                         });

class SignedOnDivisions : public SelDivWindow {
  protected:
    // A silent sign-on with a code pair, then the given exchanges.
    void Connect(Conversation& server) {
        // Server, port and codes must be set before SetConnected(true), which carries out the
        // sign-on. The ASSERT leaves only this helper, so a test goes on after a failed connection
        // and its later checks fail too.
        component.SetServer(QStringLiteral("127.0.0.1"));
        component.SetListenerPort(server.Port());
        component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
        component.SetConnected(true);
        ASSERT_TRUE(component.Connected()) << qPrintable(component.RPCLError());
    }

    TRPCLinkor component;
};

// Follows one choice from reply to request: "2^ANNEX^612^1" is shown as "(612) ANNEX", OK accepts
// it, and only the number 612 goes to the server and into the user's data.
TEST_F(SignedOnDivisions, ChosenDivisionIsSetOnTheServer) {
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{DivisionGet, CampusLines}, {DivisionSet, {"1"}}});
    Connect(server);
    ModalScript script;
    script.Expect(WindowName, [](QDialog& dialog) {
        EXPECT_EQ(ListEntries(dialog),
                  QStringList({"(45) CLINIC", "(500) MAIN CAMPUS", "(612) ANNEX"}));
        EXPECT_EQ(SelectedEntry(dialog), QStringLiteral("(612) ANNEX"));
        ClickButton(dialog, "btnOK");
    });

    EXPECT_TRUE(ChooseDivision(component));
    EXPECT_EQ(server.RequestFor(DivisionSet).params.value(0).value, QStringLiteral("612"));
    EXPECT_EQ(component.User()->Division(), QStringLiteral("612"));
}

// The server is given no DivisionSet exchange, and its trace must show that none was asked for.
// The division is read after the sign-on, so the comparison covers only what ChooseDivision does.
TEST_F(SignedOnDivisions, CancelledWindowChoosesNoDivision) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{DivisionGet, CampusLines}});
    Connect(server);
    const QString divisionBefore = component.User()->Division();
    ModalScript script;
    script.Expect(WindowName, [](QDialog& dialog) { ClickButton(dialog, "btnCancel"); });

    EXPECT_FALSE(ChooseDivision(component));
    EXPECT_FALSE(server.Trace().contains(DivisionSet));
    EXPECT_EQ(component.User()->Division(), divisionBefore);
}

// A count of 0 is a success, unlike a cancelled window: ChooseDivision returns true without asking
// the user or setting a division.
TEST_F(SignedOnDivisions, NoDivisionsListedOpensNoWindow) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{DivisionGet, {"0"}}});
    Connect(server);
    ModalScript script;

    EXPECT_TRUE(ChooseDivision(component));
    EXPECT_TRUE(script.Seen().isEmpty());
    EXPECT_FALSE(server.Trace().contains(DivisionSet));
}

}  // namespace
