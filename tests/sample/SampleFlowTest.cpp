// The sample's two-server flow through its window, the sign-on and the real
// division and notification windows, against an authenticating and a remote
// demo server.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "DemoServerProcess.h"
#include "client/Trpcl.h"
#include "sample/fQvnSample1.h"
#include "tests/sample/SampleTesting.h"
#include "tests/signon_widgets/WindowedSignonUserInterface.h"
#include "tests/support/RegistrySandbox.h"

namespace {

const QString SignedOn = QStringLiteral("Signed  on to Remote Server");

struct ButtonStates {
    bool tcpip, m2m, http, disconnect, echo;
    bool operator==(const ButtonStates&) const = default;
};

void PrintTo(const ButtonStates& s, std::ostream* os) {
    *os << "TCP/IP " << s.tcpip << ", M2M " << s.m2m << ", HTTP " << s.http << ", Disconnect "
        << s.disconnect << ", Echo " << s.echo;
}

ButtonStates StatesOf(const TForm1& form) {
    return {form.btnTCPIP->isEnabled(), form.btnM2M->isEnabled(), form.btnHTTP->isEnabled(),
            form.btnDisconnect->isEnabled(), form.btnEcho->isEnabled()};
}

const ButtonStates AtStart{true, true, true, false, false};
const ButtonStates AfterVisitorSignOn{false, false, true, true, true};
const ButtonStates AfterHttpSignOn{false, false, false, true, true};

class SampleFlow : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        servers = new DemoServerPair;
        if (!servers->Start()) {
            startError = servers->Error();
        }
    }
    static void TearDownTestSuite() {
        delete servers;
        servers = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        form.AuthServer->setText(servers->authenticating.Host());
        form.AuthPort->setText(QString::number(servers->authenticating.Port()));
        // The remote server's address stays as the window gives it.
        form.RemotePort->setText(QString::number(servers->remote.Port()));
    }

    // Clicks the button, answering every message box on the way with OK.
    void Click(QPushButton* button, int messageCount) {
        ModalScript script;
        AnswerMessages(script, messages, messageCount);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void EchoAndDisconnect() {
        TypeInto(form, QStringLiteral("edtPhrase"), QStringLiteral("Hello from the sample"));
        Click(form.btnEcho, 0);
        EXPECT_EQ(form.edtReturned->text(), QStringLiteral("Hello from the sample"));

        Click(form.btnDisconnect, 0);
        EXPECT_FALSE(form.RPCL->Connected());
        EXPECT_EQ(StatesOf(form), AtStart);
    }

    static DemoServerPair* servers;
    static QString startError;

    RegistrySandbox registry;
    WindowedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TForm1 form{ReferencePhrases()};
    QStringList messages;
};

DemoServerPair* SampleFlow::servers = nullptr;
QString SampleFlow::startError;

struct VisitorCase {
    const char* name;
    QPushButton* TForm1::*button;
};

void PrintTo(const VisitorCase& c, std::ostream* os) {
    *os << c.name;
}

class VisitorFlow : public SampleFlow, public testing::WithParamInterface<VisitorCase> {};

TEST_P(VisitorFlow, SignsOnTwiceEchoesAndDisconnects) {
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("DEMO1", "DEMOVER1!"));
    Click(form.*(GetParam().button), 2);

    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("Token: ")));
    EXPECT_GT(messages.at(0).size(), QStringLiteral("Token: ").size());
    EXPECT_EQ(messages.at(1), SignedOn);
    EXPECT_EQ(ui.SignonWindowsShown, 1);
    EXPECT_TRUE(form.RPCL->Connected());
    EXPECT_EQ(form.RPCL->Server(), QStringLiteral("127.00.0.1"));
    EXPECT_EQ(form.RPCL->CurrentContext(), QStringLiteral("ZQR LINKOR EXAMPLE"));
    EXPECT_EQ(StatesOf(form), AfterVisitorSignOn);

    EchoAndDisconnect();
}

INSTANTIATE_TEST_SUITE_P(Sample, VisitorFlow,
                         testing::Values(VisitorCase{"TcpIp", &TForm1::btnTCPIP},
                                         VisitorCase{"M2M", &TForm1::btnM2M}),
                         [](const testing::TestParamInfo<VisitorCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SampleFlow, SecondRoundAfterDisconnectSignsOnAgain) {
    Click(form.btnHTTP, 1);
    Click(form.btnDisconnect, 0);
    messages.clear();

    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("DEMO1", "DEMOVER1!"));
    QString phraseAtTheAuthenticatingServer = QStringLiteral("not asked");
    ModalScript script;
    script.Expect(MessageBoxObjectName, [&](QDialog& dialog) {
        messages.append(static_cast<QMessageBox&>(dialog).text());
        phraseAtTheAuthenticatingServer = form.RPCL->SecurityPhrase();
        AnswerMessageBox(dialog, QMessageBox::Ok);
    });
    AnswerMessages(script, messages);
    QTest::mouseClick(form.btnTCPIP, Qt::LeftButton);

    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_EQ(messages.at(1), SignedOn);
    // The HTTP phrase of the first round did not go to the authenticating server.
    EXPECT_TRUE(phraseAtTheAuthenticatingServer.isEmpty())
        << phraseAtTheAuthenticatingServer.toStdString();
    EXPECT_EQ(ui.SignonWindowsShown, 1);
    EXPECT_EQ(StatesOf(form), AfterVisitorSignOn);
}

TEST_F(SampleFlow, HttpConnectSignsOnWithTheWholePhrase) {
    Click(form.btnHTTP, 1);
    EXPECT_EQ(messages, QStringList{SignedOn});
    EXPECT_EQ(ui.SignonWindowsShown, 0);
    EXPECT_EQ(StatesOf(form), AfterHttpSignOn);

    EchoAndDisconnect();
}

TEST_F(SampleFlow, UserWithDivisionsChoosesOneBeforeTheToken) {
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("DIVS1", "DIVSVER1!"));
    QStringList entries;
    ModalScript script;
    script.Expect(QStringLiteral("SelDivForm"), [&entries](QDialog& dialog) {
        auto* list = FindChild<QListWidget>(dialog, QStringLiteral("DivListBox"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            entries.append(list->item(i)->text());
        }
        EXPECT_EQ(list->currentItem()->text(), QStringLiteral("(612) ANNEX"));
        ClickButton(dialog, QStringLiteral("btnOK"));
    });
    AnswerMessages(script, messages, 2);
    QTest::mouseClick(form.btnTCPIP, Qt::LeftButton);

    EXPECT_EQ(entries, QStringList({"(45) CLINIC", "(500) MAIN CAMPUS", "(612) ANNEX"}));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("Token: ")));
    EXPECT_EQ(messages.at(1), SignedOn);
    EXPECT_EQ(StatesOf(form), AfterVisitorSignOn);
}

TEST_F(SampleFlow, EmptyTokenStopsAfterSayingSo) {
    // The remote server issues no visitor tokens to its own users.
    form.AuthPort->setText(QString::number(servers->remote.Port()));
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("REMOTE1", "REMOTEV1!"));
    Click(form.btnTCPIP, 1);

    EXPECT_EQ(messages, QStringList{QStringLiteral("Token: ")});
    EXPECT_FALSE(form.RPCL->Connected());
    EXPECT_EQ(StatesOf(form), AtStart);
}

TEST_F(SampleFlow, RefusedVisitorReachesTheErrorHandler) {
    TForm1 wrongPhrase(SamplePhrases{QStringLiteral("Owls under Rome"), {}, {}});
    wrongPhrase.AuthServer->setText(form.AuthServer->text());
    wrongPhrase.AuthPort->setText(form.AuthPort->text());
    wrongPhrase.RemotePort->setText(form.RemotePort->text());
    // The remote server refuses the phrase and offers its sign-on window,
    // which the user closes.
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("DEMO1", "DEMOVER1!"));
    Click(wrongPhrase.btnTCPIP, 2);

    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("Token: ")));
    EXPECT_TRUE(messages.at(1).contains(QStringLiteral("Sign-on was not completed.")))
        << messages.at(1).toStdString();
    EXPECT_EQ(ui.SignonWindowsShown, 2);
    EXPECT_FALSE(wrongPhrase.RPCL->Connected());
    EXPECT_EQ(StatesOf(wrongPhrase), AtStart);
}

}  // namespace
