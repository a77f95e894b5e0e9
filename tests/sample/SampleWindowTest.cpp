// The sample window as it opens, and what its buttons do before any server
// is involved.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "linkor/base/MFunStr.h"
#include "linkor/client/Trpcl.h"
#include "linkor/sample/fQvnSample1.h"
#include "tests/sample/SampleTesting.h"
#include "tests/support/RegistrySandbox.h"

namespace {

// Each test gets a fresh fixture, so messages starts out empty. The forms are locals of the test
// bodies and are therefore destroyed before registry.
class SampleWindow : public testing::Test {
  protected:
    RegistrySandbox registry;
    QStringList messages;
};

// Compares a newly built form, which is never shown, with a table of its controls: name, place,
// text and whether it is enabled. After that it walks the tab order. A control that is moved,
// renamed or relabelled in the form has to be changed here as well.
TEST_F(SampleWindow, ControlsStandAsDesigned) {
    TForm1 form(ReferencePhrases());
    EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Ravelmark Sample1"));
    EXPECT_EQ(form.size(), QSize(719, 348));
    EXPECT_EQ(form.pos(), QPoint(196, 107));

    // Sizes of 0 are labels, which size themselves to their text.
    const struct {
        // The object name by which the control is looked up, not the C++ member's name.
        const char* name;
        QRect geometry;
        QString text;
        bool enabled;
    } controls[] = {
        {"Label1", {94, 24, 0, 0}, "Authenticating Server IP", true},
        {"AuthServer", {94, 39, 191, 21}, "", true},
        {"Label2", {307, 24, 0, 0}, "Port", true},
        {"AuthPort", {307, 39, 88, 21}, "", true},
        {"Label3", {94, 78, 0, 0}, "Remote Server IP", true},
        {"RemoteServer", {94, 94, 191, 21}, "127.00.0.1", true},
        {"Label4", {307, 78, 0, 0}, "Port", true},
        {"RemotePort", {307, 94, 88, 21}, "9500", true},
        {"Label11",
         {94, 118, 0, 0},
         "Must edit KMVQVN TEST1 and KMVQVN TEST2 entries in file",
         true},
        {"Label12",
         {94, 134, 0, 0},
         "8994.5 to set your own authentication server address and port numbers",
         true},
        {"Label5", {78, 213, 0, 0}, "Phrase to Echo", true},
        {"edtPhrase", {78, 229, 246, 21}, "", true},
        {"btnEcho", {174, 260, 73, 25}, "Echo", false},
        {"lblEchoed", {78, 291, 0, 0}, "Echoed", true},
        {"edtReturned", {78, 307, 246, 21}, "", true},
        {"btnTCPIP", {449, 39, 96, 25}, "TCP/IP Connect", true},
        {"btnM2M", {449, 78, 96, 25}, "M2M Connect", true},
        {"btnDisconnect", {567, 78, 74, 25}, "Disconnect", false},
        {"btnHTTP", {449, 118, 96, 24}, "HTTP Connect", true},
        {"Label6", {449, 150, 0, 0}, "No Authenticatiing Server", true},
        {"Label7", {449, 166, 0, 0}, "Must have Qvn Sample Server running", true},
        {"Label8", {449, 181, 0, 0}, "Edited KMVQVN TEST3 in file 8994.5", true},
        {"Label9", {449, 197, 0, 0}, "To set Sample Server IP", true},
        {"Label10", {496, 213, 0, 0}, "Firewall off", true},
        {"Label13", {449, 244, 0, 0}, "Program to Start", true},
        {"edtProgram", {449, 260, 190, 21}, "", true},
        {"btnStartProgram", {645, 258, 66, 25}, "Start", false},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.name);
        QWidget* widget = FindChild<QWidget>(form, QString::fromLatin1(control.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->isEnabled(), control.enabled);
        // The type of the widget decides what is compared. For a label only the top left corner
        // counts, since the table's 0 by 0 size is no real measure; the other kinds must match all
        // four numbers.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->pos(), control.geometry.topLeft());
            EXPECT_EQ(label->text(), control.text);
            // The whole text shows, on one line.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(control.text));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(edit->geometry(), control.geometry);
            EXPECT_EQ(edit->text(), control.text);
        } else {
            // Whatever is neither label nor line edit has to be a push button. Another kind of
            // widget gives null here, and the ASSERT ends the test before the pointer is used.
            auto* button = qobject_cast<QPushButton*>(widget);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->geometry(), control.geometry);
            EXPECT_EQ(button->text(), control.text);
        }
    }

    // Follows the focus chain from AuthServer and notes 13 names, the starting one included. The
    // chain is a ring, so with fewer than 13 tab stops the walk would come round to AuthServer
    // again and the comparison would fail.
    QStringList order;
    QWidget* widget = form.AuthServer;
    for (int i = 0; i < 13; ++i) {
        order.append(widget->objectName());
        // Moves on at least once, then skips widgets that Tab does not reach, such as labels, and
        // widgets that are not direct children of the form. Disabled buttons stay in the chain,
        // which is why btnEcho is expected although it opens disabled.
        do {
            widget = widget->nextInFocusChain();
        } while (!(widget->focusPolicy() & Qt::TabFocus) || widget->parentWidget() != &form);
    }
    // This is not the order of the table above: btnEcho comes between btnTCPIP and btnM2M.
    EXPECT_EQ(order, QStringList({"AuthServer", "AuthPort", "RemoteServer", "RemotePort",
                                  "edtPhrase", "edtReturned", "btnTCPIP", "btnEcho", "btnM2M",
                                  "btnDisconnect", "btnHTTP", "edtProgram", "btnStartProgram"}));
}

TEST_F(SampleWindow, ComponentCarriesItsStoredValues) {
    // Machine settings that differ: the values stored with the window win.
    WriteRegistryString(RegistryRoot::LocalMachine, QStringLiteral("Software\\Mervo\\Linkor"),
                        QStringLiteral("ListenerPort"), QStringLiteral("9999"));
    // Built after the write above, so that 9999 is already there to be picked up. ListenerPort
    // must still be 9200 below.
    TForm1 form(ReferencePhrases());
    TRPCLinkor* rpcl = form.findChild<TRPCLinkor*>(QStringLiteral("RPCL"));
    // The child found by name and the public member have to be one and the same object; the checks
    // below then hold for both.
    ASSERT_EQ(rpcl, form.RPCL);
    EXPECT_TRUE(rpcl->ClearParameters());
    EXPECT_TRUE(rpcl->ClearResults());
    EXPECT_FALSE(rpcl->Connected());
    EXPECT_EQ(rpcl->ListenerPort(), 9200);
    EXPECT_EQ(rpcl->RpcVersion(), QStringLiteral("0"));
    EXPECT_EQ(rpcl->Server(), QStringLiteral("LINKORSERVER"));
    EXPECT_TRUE(rpcl->KernelLogIn());
    EXPECT_EQ(rpcl->LogIn()->Mode(), TLoginMode::lmAVCodes);
    EXPECT_FALSE(rpcl->LogIn()->PromptDivision());
    EXPECT_EQ(rpcl->UseSecureConnection(), TSecure::secureNone);
    EXPECT_FALSE(rpcl->SSHHide());
    EXPECT_EQ(rpcl->ShowErrorMsgs(), TShowErrorMsgs::semRaise);
    EXPECT_FALSE(rpcl->Loading());
}

// An empty phrase is reported first, even though there is no connection either; only with a phrase
// does the missing connection get its message.
TEST_F(SampleWindow, EchoWithoutPhraseOrConnectionSaysWhatIsMissing) {
    const struct {
        QString phrase;
        QString message;
    } cases[] = {
        {"", "No text in Phrase"},
        {"Hello", "First connect by clicking on one of the Connect buttons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase.toStdString());
        TForm1 form(ReferencePhrases());
        form.edtPhrase->setText(c.phrase);
        // The button opens disabled and would ignore the click, so the test enables it by hand to
        // reach the checks behind it.
        form.btnEcho->setEnabled(true);
        // The list belongs to the fixture and AnswerMessages appends to it, so without this the
        // second case would still see the first one's text.
        messages.clear();
        {
            // The answer has to be lined up before the click: a modal box holds up the code that
            // opened it until it is closed.
            ModalScript script;
            AnswerMessages(script, messages);
            QTest::mouseClick(form.btnEcho, Qt::LeftButton);
        }
        // Comparing the whole list checks the text and also that exactly one box came up.
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_TRUE(form.edtReturned->text().isEmpty());
    }
}

TEST_F(SampleWindow, ButtonWithoutItsPhraseConnectsNowhere) {
    const struct {
        const char* button;
        QString messageStart;
    } cases[] = {
        {"btnTCPIP", "The TCP/IP key phrase is not set"},
        {"btnM2M", "The M2M key phrase is not set"},
        {"btnHTTP", "The HTTP security phrase is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // All three phrases are empty here, so each button has to name its own one and not just
        // the first that is missing.
        TForm1 form(SamplePhrases{});
        // Filled in so that the missing phrase is what stops the click, not an empty server or
        // port box.
        form.AuthServer->setText(QStringLiteral("127.0.0.1"));
        form.AuthPort->setText(QStringLiteral("1"));
        messages.clear();
        {
            ModalScript script;
            AnswerMessages(script, messages);
            ClickButton(form, QString::fromLatin1(c.button));
        }
        // An ASSERT, because at(0) below must not be reached with an empty list.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.at(0).startsWith(c.messageStart)) << messages.at(0).toStdString();
        // Still the value stored with the window, so the click ended without putting another
        // server into the component.
        EXPECT_EQ(form.RPCL->Server(), QStringLiteral("LINKORSERVER"));
        EXPECT_FALSE(form.RPCL->Connected());
        EXPECT_TRUE(form.btnTCPIP->isEnabled());
        EXPECT_FALSE(form.btnDisconnect->isEnabled());
    }
}

// Two kinds of bad port get different messages. "abc" and an empty box are no integers at all,
// while 70000 is one but lies above the highest port, 65535.
TEST_F(SampleWindow, PortThatIsNoWholeNumberEndsBeforeConnecting) {
    const struct {
        const char* button;
        const char* portBox;
        QString port;
        QString error;
    } cases[] = {
        {"btnTCPIP", "AuthPort", "abc", "'abc' is not a valid integer value"},
        {"btnHTTP", "RemotePort", "", "'' is not a valid integer value"},
        {"btnM2M", "AuthPort", "70000",
         "'70000' is not a valid port: give a whole number from 1 to 65535."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        TForm1 form(ReferencePhrases());
        form.AuthServer->setText(QStringLiteral("127.0.0.1"));
        // Fills the box that the button under test reads: RemotePort for btnHTTP, AuthPort for the
        // other two. The phrases are all present, so the port is what ends the attempt.
        form.findChild<QLineEdit*>(QString::fromLatin1(c.portBox))->setText(c.port);
        messages.clear();
        {
            ModalScript script;
            AnswerMessages(script, messages);
            ClickButton(form, QString::fromLatin1(c.button));
        }
        EXPECT_EQ(messages, QStringList{c.error});
        EXPECT_FALSE(form.RPCL->Connected());
        // The connect buttons must be usable again, so that the user can correct the port and
        // retry.
        EXPECT_TRUE(form.btnTCPIP->isEnabled());
    }
}

}  // namespace
