// The sample's two-server flow through its window and the real sign-on,
// division and notification windows, against an authenticating and a remote
// demo server.
#include <gtest/gtest.h>

#include <memory>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include "tests/sample/LinuxDemoServers.h"
#else
#include "DemoServerProcess.h"
#endif
#include "linkor/client/SharedContext.h"
#include "linkor/client/Trpcl.h"
#include "linkor/context/InProcessContextor.h"
#include "linkor/sample/fQvnSample1.h"
#include "linkor/signon/QtSignonUserInterface.h"
#include "tests/sample/SampleTesting.h"
#include "tests/support/RegistrySandbox.h"

namespace {

const QString SignonWindow = QStringLiteral("frmSignon");
// The double space belongs to the text, which is compared exactly.
const QString SignedOn = QStringLiteral("Signed  on to Remote Server");

// The enabled states of five buttons as one value, so that a single comparison checks them all and
// a failure shows the whole picture.
struct ButtonStates {
    bool tcpip, m2m, http, disconnect, echo;
    bool operator==(const ButtonStates&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages in place of a
// dump of bytes.
void PrintTo(const ButtonStates& s, std::ostream* os) {
    *os << "TCP/IP " << s.tcpip << ", M2M " << s.m2m << ", HTTP " << s.http << ", Disconnect "
        << s.disconnect << ", Echo " << s.echo;
}

ButtonStates StatesOf(const TForm1& form) {
    return {form.btnTCPIP->isEnabled(), form.btnM2M->isEnabled(), form.btnHTTP->isEnabled(),
            form.btnDisconnect->isEnabled(), form.btnEcho->isEnabled()};
}

// The values follow the field order: TCP/IP, M2M, HTTP, Disconnect, Echo. HTTP stays enabled after
// a visitor sign-on but not after an HTTP one.
const ButtonStates AtStart{true, true, true, false, false};
const ButtonStates AfterVisitorSignOn{false, false, true, true, true};
const ButtonStates AfterHttpSignOn{false, false, false, true, true};

// The user types the codes into the sign-on window and presses OK.
void SignOn(ModalScript& script, const QString& accessCode, const QString& verifyCode) {
    // The codes are captured by value because the handler runs when the window opens, after SignOn
    // has returned and its reference parameters may be gone.
    script.Expect(SignonWindow, [accessCode, verifyCode](QDialog& dialog) {
        TypeInto(dialog, QStringLiteral("accessCode"), accessCode);
        TypeInto(dialog, QStringLiteral("verifyCode"), verifyCode);
        ClickButton(dialog, QStringLiteral("btnOk"));
    });
}

class SampleFlow : public testing::Test {
  protected:
    // The two servers are started once and shared by the tests of a suite. A failed start is kept
    // in startError, and SetUp then fails each test with that text.
    static void SetUpTestSuite() {
        servers = std::make_unique<DemoServerPair>();
        if (!servers->Start()) {
            startError = servers->Error();
        }
    }
    static void TearDownTestSuite() { servers.reset(); }

    void SetUp() override {
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        form.AuthServer->setText(servers->authenticating.Host());
        // Ports are read from the running servers, so no test depends on a fixed number.
        form.AuthPort->setText(QString::number(servers->authenticating.Port()));
        // The remote server's address stays as the window gives it.
        form.RemotePort->setText(QString::number(servers->remote.Port()));
    }

    void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Presses a button whose connects and calls run through the event loop,
    // and lets the loop turn until the window waits no more.
    static void PressAndWait(TForm1& window, QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.Waiting(); }, 20'000));
    }
    void PressAndWait(QPushButton* button) { PressAndWait(form, button); }

    void EchoAndDisconnect() {
        TypeInto(form, QStringLiteral("edtPhrase"), QStringLiteral("Hello from the sample"));
        {
            ModalScript none;
            PressAndWait(form.btnEcho);
            Press(form.btnDisconnect);
        }
        EXPECT_EQ(form.edtReturned->text(), QStringLiteral("Hello from the sample"));
        EXPECT_FALSE(form.RPCL->Connected());
        EXPECT_EQ(StatesOf(form), AtStart);
    }

    static std::unique_ptr<DemoServerPair> servers;
    static QString startError;

    // Order matters: the registry sandbox and the sign-on windows are in place before the form is
    // built, and members are destroyed in reverse, so the form goes first.
    RegistrySandbox registry;
    QtSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TForm1 form{ReferencePhrases()};
    QStringList messages;
};

std::unique_ptr<DemoServerPair> SampleFlow::servers;
QString SampleFlow::startError;

// The button is a pointer to member because the cases are listed before any form exists; each test
// applies it to its own form. The name becomes the test's suffix.
struct VisitorCase {
    const char* name;
    QPushButton* TForm1::*button;
};

void PrintTo(const VisitorCase& c, std::ostream* os) {
    *os << c.name;
}

class VisitorFlow : public SampleFlow, public testing::WithParamInterface<VisitorCase> {};

TEST_P(VisitorFlow, SignsOnTwiceEchoesAndDisconnects) {
    {
        ModalScript script;
        SignOn(script, QStringLiteral("DEMO1"), QStringLiteral("DEMOVER1!"));
        AnswerMessages(script, messages, 2);
        PressAndWait(form.*(GetParam().button));
        // The remote sign-on needs no window: the security phrase does it.
        EXPECT_EQ(script.Seen().count(SignonWindow), 1);
    }
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("Token: ")));
    EXPECT_GT(messages.at(0).size(), QStringLiteral("Token: ").size());
    EXPECT_EQ(messages.at(1), SignedOn);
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

TEST_F(SampleFlow, HttpConnectSignsOnWithTheWholePhrase) {
    {
        ModalScript script;
        AnswerMessages(script, messages);
        PressAndWait(form.btnHTTP);
    }
    EXPECT_EQ(messages, QStringList{SignedOn});
    EXPECT_EQ(StatesOf(form), AfterHttpSignOn);

    EchoAndDisconnect();
}

// "Start" hands the signed-on connection to the program named: here a shell
// that writes down the arguments it was given (cmd on Windows, which takes a
// redirection anywhere on the line, so what the sample appends is echoed; the
// path is quoted, since a \ outside quotes escapes the next character).
TEST_F(SampleFlow, StartProgramHandsTheConnectionToTheProgram) {
    {
        ModalScript script;
        AnswerMessages(script, messages);
        PressAndWait(form.btnHTTP);
    }
    ASSERT_TRUE(form.btnStartProgram->isEnabled());
    QTemporaryDir directory;
    const QString written = directory.filePath(QStringLiteral("arguments"));
#ifdef _WIN32
    TypeInto(form, QStringLiteral("edtProgram"),
             QStringLiteral("cmd /c echo >'%1'").arg(QDir::toNativeSeparators(written)));
#else
    TypeInto(form, QStringLiteral("edtProgram"),
             QStringLiteral("/bin/sh -c \"echo $* > %1.part && mv %1.part %1\" sh").arg(written));
#endif
    {
        ModalScript none;
        Press(form.btnStartProgram);
    }
    // The whole line, once its end is there.
    QByteArray line;
    const QDeadlineTimer deadline(10000);
    while (!line.endsWith('\n') && !deadline.hasExpired()) {
        QTest::qWait(20);
        QFile file(written);
        line = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    ASSERT_TRUE(line.endsWith('\n')) << "the program wrote no line: " << line.toStdString();
    const QStringList handed = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(handed.size(), 4) << handed.join(' ').toStdString();
    EXPECT_EQ(handed.at(0), QStringLiteral("s=127.00.0.1"));
    EXPECT_EQ(handed.at(1), QStringLiteral("p=") + QString::number(servers->remote.Port()));
    EXPECT_GT(handed.at(2).size(), 10);
    EXPECT_TRUE(handed.at(3).startsWith(QStringLiteral("d=")));

    const QString program = form.edtProgram->text().section(QLatin1Char(' '), 0, 0);
    EXPECT_TRUE(form.lblProgramStarted->text().startsWith(QStringLiteral("Started: ") + program))
        << form.lblProgramStarted->text().toStdString();

    // A program that cannot be started is named with the reason.
    TypeInto(form, QStringLiteral("edtProgram"), QStringLiteral("/nonexistent/program"));
    {
        ModalScript script;
        AnswerMessages(script, messages);
        Press(form.btnStartProgram);
    }
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.at(1).contains(QStringLiteral("/nonexistent/program")))
        << messages.at(1).toStdString();
    EXPECT_TRUE(form.lblProgramStarted->text().startsWith(QStringLiteral("Not started: ")))
        << form.lblProgramStarted->text().toStdString();

    Press(form.btnDisconnect);
    EXPECT_FALSE(form.btnStartProgram->isEnabled());
}

TEST_F(SampleFlow, EnterInThePhraseEchoesIt) {
    {
        ModalScript script;
        AnswerMessages(script, messages);
        PressAndWait(form.btnHTTP);
    }
    TypeInto(form, QStringLiteral("edtPhrase"), QStringLiteral("Sent with Enter"));
    {
        ModalScript none;
        QTest::keyClick(form.edtPhrase, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.Waiting(); }, 20'000));
    }
    EXPECT_EQ(form.edtReturned->text(), QStringLiteral("Sent with Enter"));
    form.RPCL->SetConnected(false);
}

TEST_F(SampleFlow, SecondRoundAfterDisconnectSignsOnAgain) {
    {
        ModalScript script;
        AnswerMessages(script, messages);
        PressAndWait(form.btnHTTP);
    }
    {
        ModalScript none;
        Press(form.btnDisconnect);
    }
    messages.clear();

    QString phraseAtTheAuthenticatingServer = QStringLiteral("not asked");
    {
        ModalScript script;
        SignOn(script, QStringLiteral("DEMO1"), QStringLiteral("DEMOVER1!"));
        script.Expect(MessageBoxObjectName, [&](QDialog& dialog) {
            messages.append(static_cast<QMessageBox&>(dialog).text());
            phraseAtTheAuthenticatingServer = form.RPCL->SecurityPhrase();
            AnswerMessageBox(dialog, QMessageBox::Ok);
        });
        AnswerMessages(script, messages);
        PressAndWait(form.btnTCPIP);
    }
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_EQ(messages.at(1), SignedOn);
    // The HTTP phrase of the first round did not go to the authenticating server.
    EXPECT_TRUE(phraseAtTheAuthenticatingServer.isEmpty())
        << phraseAtTheAuthenticatingServer.toStdString();
    EXPECT_EQ(StatesOf(form), AfterVisitorSignOn);
}

TEST_F(SampleFlow, UserWithDivisionsChoosesOneBeforeTheToken) {
    QStringList entries;
    {
        ModalScript script;
        SignOn(script, QStringLiteral("DIVS1"), QStringLiteral("DIVSVER1!"));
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
        PressAndWait(form.btnTCPIP);
    }
    EXPECT_EQ(entries, QStringList({"(45) CLINIC", "(500) MAIN CAMPUS", "(612) ANNEX"}));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("Token: ")));
    EXPECT_EQ(messages.at(1), SignedOn);
    EXPECT_EQ(StatesOf(form), AfterVisitorSignOn);
}

TEST_F(SampleFlow, EmptyTokenStopsAfterSayingSo) {
    // The remote server issues no visitor tokens to its own users.
    form.AuthPort->setText(QString::number(servers->remote.Port()));
    {
        ModalScript script;
        SignOn(script, QStringLiteral("REMOTE1"), QStringLiteral("REMOTEV1!"));
        AnswerMessages(script, messages);
        PressAndWait(form.btnTCPIP);
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("Token: ")});
    EXPECT_FALSE(form.RPCL->Connected());
    EXPECT_EQ(StatesOf(form), AtStart);
}

TEST_F(SampleFlow, RefusedVisitorReachesTheErrorHandler) {
    TForm1 wrongPhrase(SamplePhrases{QStringLiteral("Owls under Rome"), {}, {}});
    wrongPhrase.AuthServer->setText(form.AuthServer->text());
    wrongPhrase.AuthPort->setText(form.AuthPort->text());
    wrongPhrase.RemotePort->setText(form.RemotePort->text());
    {
        ModalScript script;
        SignOn(script, QStringLiteral("DEMO1"), QStringLiteral("DEMOVER1!"));
        AnswerMessages(script, messages);
        // The remote server refuses the phrase and offers its sign-on window,
        // which the user cancels.
        script.Expect(SignonWindow,
                      [](QDialog& dialog) { ClickButton(dialog, QStringLiteral("btnCancel")); });
        AnswerMessages(script, messages);
        PressAndWait(wrongPhrase, wrongPhrase.btnTCPIP);
    }
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("Token: ")));
    EXPECT_TRUE(messages.at(1).contains(QStringLiteral("Sign-on was not completed.")))
        << messages.at(1).toStdString();
    EXPECT_FALSE(wrongPhrase.RPCL->Connected());
    EXPECT_EQ(StatesOf(wrongPhrase), AtStart);
}

TEST_F(SampleFlow, WithTheSharedContextTheNextSampleSignsOnWithoutItsWindow) {
    InProcessContextManager context{
        PasscodeTrust({PasscodeTrust::MakeVerifier(QStringLiteral("QVN-CCOW-DEMO-PASSCODE"))})};
    const ContextorFactory previous = InstallContextorFactory(context.Factory());
    const auto forgetSharedUser = [] {
        SharedContextToken().clear();
        SharedContextLogon().clear();
    };
    forgetSharedUser();
    auto contextor = context.NewControl();
    contextor->Run(QStringLiteral("QvnSample1#"), QString(), true, QStringLiteral("*"));
    form.SetSharedContext(contextor.get());
    {
        ModalScript script;
        SignOn(script, QStringLiteral("DEMO1"), QStringLiteral("DEMOVER1!"));
        AnswerMessages(script, messages, 2);
        PressAndWait(form.btnTCPIP);
    }
    const IContextItem* name = contextor->CurrentContext().Present(CCOWItem::CoName);
    ASSERT_NE(name, nullptr) << "the first sign-on handed the user over";
    EXPECT_EQ(name->Value(), QStringLiteral("LINKOR,DEMO"));
    EXPECT_EQ(form.RPCL->Contextor(), nullptr) << "the remote server is not shown the context";
    EchoAndDisconnect();

    // A second sample of the desktop, with process-wide values of its own.
    forgetSharedUser();
    auto secondContextor = context.NewControl();
    secondContextor->Run(QStringLiteral("QvnSample1#"), QString(), true, QStringLiteral("*"));
    TForm1 second{ReferencePhrases()};
    second.SetSharedContext(secondContextor.get());
    second.AuthServer->setText(servers->authenticating.Host());
    second.AuthPort->setText(QString::number(servers->authenticating.Port()));
    second.RemotePort->setText(QString::number(servers->remote.Port()));
    QStringList secondMessages;
    {
        ModalScript script;
        AnswerMessages(script, secondMessages, 2);
        PressAndWait(second, second.btnTCPIP);
        EXPECT_EQ(script.Seen().count(SignonWindow), 0);
    }
    ASSERT_EQ(secondMessages.size(), 2) << secondMessages.join('\n').toStdString();
    EXPECT_EQ(secondMessages.at(1), SignedOn);
    EXPECT_EQ(second.RPCL->User()->Name(), QStringLiteral("LINKOR,DEMO"));
    second.RPCL->SetConnected(false);
    forgetSharedUser();
    InstallContextorFactory(previous);
}

}  // namespace
