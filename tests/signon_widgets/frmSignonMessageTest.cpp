// The system-use notification window over its logic: layout, the connection
// line, the centred OK button, and the window inside the token sign-on.
#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <optional>

#include "linkor/base/MFunStr.h"
#include "linkor/client/Trpcl.h"
#include "linkor/settings/SgnonCnf.h"
#include "linkor/signon/FederatedTokenSource.h"
#include "linkor/signon/QtSignonUserInterface.h"
#include "linkor/signon/SignonNotification.h"
#include "linkor/signon/frmSignonMessage.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRRich20.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"
#include "tests/support/ConnectOutcome.h"
#include "tests/support/ModalScript.h"
#include "tests/support/RegistrySandbox.h"

using namespace ServerProcedure;

namespace {

// The modal scripts wait for the window under this object name, and ControlsStandAsDesigned checks
// that the form carries it.
const QString WindowName = QStringLiteral("frmSignonMsg");
// The scripted server sends these as its IntroMsg answer and the window's text is compared with
// them line by line. The second line holds a web address so that link detection has something to
// find.
const QStringList IntroLines = {"WARNING: authorised use only",
                                "See https://example.org/policy before you go on."};

// Hands out the preset token at once and ignores the time limit, so a sign-on under test waits for
// no real token service. The token has to be filled in before the sign-on asks for it.
class FixedTokenSource : public FederatedTokenSource {
  public:
    FederatedToken token;
    FederatedToken Obtain(std::chrono::milliseconds) override { return token; }
};

// The member order matters: the registry sandbox is built before the user interface and the
// component and outlives both, and ui must exist before the scope object that takes it.
class NotificationWindow : public testing::Test {
  protected:
    RegistrySandbox registry;
    QtSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
};

// Position and label checks come before show(), because showing the window lays it out again: the
// OK button's designed left edge of 296 becomes 295.
TEST_F(NotificationWindow, ControlsStandAsDesigned) {
    SignonNotification notification(component);
    TfrmSignonMsg form(notification);
    EXPECT_EQ(form.objectName(), WindowName);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("System Use Notification"));
    EXPECT_EQ(form.size(), QSize(712, 509));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);

    // Geometry is relative to the parent. Panel2 starts at 430 and is 79 high, so it ends at 509,
    // the bottom edge of the window.
    const struct {
        QWidget* widget;
        QRect geometry;
    } controls[] = {
        {form.Panel1, {0, 0, 705, 425}},
        {form.Panel2, {0, 430, 712, 79}},
        {form.BitBtn1, {296, 11, 121, 26}},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.widget->objectName().toStdString());
        EXPECT_EQ(control.widget->geometry(), control.geometry);
    }
    EXPECT_EQ(form.lblConnection->pos(), QPoint(16, 56));
    EXPECT_TRUE(form.lblConnection->text().isEmpty());
    EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(form.BitBtn1->isDefault());

    // Shown, the viewer fills Panel1 and the OK button is centred in Panel2.
    form.show();
    // Integer division: 712 - 121 = 591, halved to 295. That is one pixel left of the designed
    // 296, so the check fails if centring does not run on show.
    EXPECT_EQ(form.BitBtn1->x(), (712 - 121) / 2);
    EXPECT_EQ(form.mmoMsg->parentWidget(), form.Panel1);
    EXPECT_TRUE(form.Panel1->contentsRect().contains(form.mmoMsg->geometry()));
    EXPECT_TRUE(form.mmoMsg->isReadOnly());
    EXPECT_TRUE(form.mmoMsg->URLDetect());
    EXPECT_FALSE(form.mmoMsg->TabStop());
    EXPECT_EQ(form.mmoMsg->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// One set of connection properties and the line expected from it. Security 0 gives "a connection",
// 1 "a secure connection" and 2 "an encrypted connection"; protocol 4 and 6 give IPv4 and IPv6.
struct LineCase {
    const char* name;
    QString logonName;
    int ipsecSecurity;
    int ipProtocol;
    QString errorText;
    QString line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectionLine : public NotificationWindow, public testing::WithParamInterface<LineCase> {};

// The properties are set before the form is built and the label is read after an explicit
// DescribeConnection(), so the test needs neither a server nor a shown window.
TEST_P(ConnectionLine, DescribesTheConnection) {
    const LineCase& c = GetParam();
    component.SetFedoLogonName(c.logonName);
    component.SetIPsecSecurity(c.ipsecSecurity);
    component.SetIPprotocol(c.ipProtocol);
    component.SetRPCLError(c.errorText);
    component.LogIn()->SetDomainName(QStringLiteral("TEST.DOMAIN"));
    SignonNotification notification(component);
    TfrmSignonMsg form(notification);
    form.DescribeConnection();
    EXPECT_EQ(form.lblConnection->text(), c.line);
}

// A missing logon name or a leftover error text must give an empty line, whatever the other
// properties say. With protocol 0 the line stops after "using " and keeps its trailing space. The
// lambda turns the name into part of the test name, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Window, ConnectionLine,
    testing::Values(
        LineCase{"Plain", "JDOE", 0, 4, {}, "JDOE has a connection to TEST.DOMAIN using IPv4."},
        LineCase{"ThroughSshTunnel",
                 "JDOE",
                 2,
                 6,
                 {},
                 "JDOE has an encrypted connection to TEST.DOMAIN using IPv6."},
        LineCase{
            "Secure", "JDOE", 1, 4, {}, "JDOE has a secure connection to TEST.DOMAIN using IPv4."},
        LineCase{"UnknownProtocolEndsAfterUsing",
                 "JDOE",
                 0,
                 0,
                 {},
                 "JDOE has a connection to TEST.DOMAIN using "},
        LineCase{"NoLogonNameNoLine", "", 2, 6, {}, ""},
        LineCase{"ErrorTextSuppressesTheLine", "JDOE", 0, 4, "call failed", ""}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Expects left = (width - 121) / 2, rounded down: 1000 gives 879 / 2 = 439 and 500 gives 379 / 2 =
// 189. Only the width changes, so Panel2 must keep its top at 430.
TEST_F(NotificationWindow, OkButtonStaysCentred) {
    SignonNotification notification(component);
    TfrmSignonMsg form(notification);
    form.show();
    // The designed width of 712 stands last because the window already opens with it; as the first
    // entry it would resize nothing.
    const struct {
        int windowWidth;
        int buttonLeft;
    } sizes[] = {{713, 296}, {1000, 439}, {500, 189}, {712, 295}};
    for (const auto& size : sizes) {
        form.resize(size.windowWidth, 509);
        EXPECT_EQ(form.Panel2->width(), size.windowWidth);
        EXPECT_EQ(form.BitBtn1->x(), size.buttonLeft) << size.windowWidth;
        EXPECT_EQ(form.Panel2->y(), 430);
    }
}

// The stored appearance of the sign-on windows, as this window opens with it.
struct AppearanceCase {
    // Also becomes the last part of the test name, so it has to be unique and free of spaces.
    const char* name;
    // Stored as mode^top^left, with the vertical value first: "2^50^100" opens the window at x
    // 100, y 50. An empty string here or in the next two fields means that the value is not
    // stored.
    QString signonPos;
    // Stored as mode^width^height: "2^900^700" opens the window 900 wide and 700 high.
    QString signonSiz;
    // Stored as font name^point size, as in "Courier New^14".
    QString introFont;
    QPoint position;  // (-1, -1): centred on the screen
    QSize size;
    int fontSize;
    // Whether building the window must put up a message box about a stored value.
    bool errorShown;
};

void PrintTo(const AppearanceCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredAppearance : public NotificationWindow,
                         public testing::WithParamInterface<AppearanceCase> {};

// The values are written before the form is built, because its constructor applies them; the form
// is never shown here.
TEST_P(StoredAppearance, OpensAsStored) {
    const AppearanceCase& c = GetParam();
    // Skips empty values, so that those cases meet a missing registry value and not an empty one.
    const auto store = [](const char* name, const QString& value) {
        if (!value.isEmpty()) {
            WriteRegistryString(RegistryRoot::CurrentUser, SignonKey, QString::fromLatin1(name),
                                value);
        }
    };
    store("SignonPos", c.signonPos);
    store("SignonSiz", c.signonSiz);
    store("IntroTextFont", c.introFont);
    QStringList errors;
    // Has to be ready before the form is built, since the message box for a bad value opens inside
    // the constructor and would otherwise wait for an answer.
    ModalScript script;
    if (c.errorShown) {
        script.Expect(MessageBoxObjectName, [&errors](QDialog& dialog) {
            // The cast relies on MessageBoxObjectName being the name of message boxes only.
            errors.append(static_cast<QMessageBox&>(dialog).text());
            AnswerMessageBox(dialog, QMessageBox::Ok);
        });
    }

    SignonNotification notification(component);
    TfrmSignonMsg form(notification);
    EXPECT_EQ(errors.size(), c.errorShown ? 1 : 0);
    EXPECT_EQ(form.size(), c.size);
    if (c.position.x() < 0) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centres differ by rounding only.
        EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 2);
    } else {
        EXPECT_EQ(form.pos(), c.position);
    }
    EXPECT_EQ(form.mmoMsg->Font().Size, c.fontSize);
}

// In the last case "abc" is no number: one box appears and the designed 712 by 509 is kept whole,
// without taking the valid 700 as height.
INSTANTIATE_TEST_SUITE_P(
    Window, StoredAppearance,
    testing::Values(
        AppearanceCase{"Designed", "", "", "", {-1, -1}, {712, 509}, 10, false},
        AppearanceCase{"RememberedSize", "", "2^900^700", "", {-1, -1}, {900, 700}, 10, false},
        AppearanceCase{"RememberedPlace", "2^50^100", "0", "", {100, 50}, {712, 509}, 10, false},
        AppearanceCase{"StoredFont", "", "", "Courier New^14", {-1, -1}, {712, 509}, 14, false},
        AppearanceCase{
            "SizeThatDoesNotConvert", "", "2^abc^700", "", {-1, -1}, {712, 509}, 10, true}),
    [](const testing::TestParamInfo<AppearanceCase>& info) {
        return std::string(info.param.name);
    });

// The two values differ in mode: the place has 2 and is rewritten on closing, the size has 1 and
// must survive the resize to 750 by 520 unchanged.
TEST_F(NotificationWindow, ClosingRemembersPlaceAndSizeWhenAskedTo) {
    WriteRegistryString(RegistryRoot::CurrentUser, SignonKey, QStringLiteral("SignonPos"),
                        QStringLiteral("2^50^100"));
    WriteRegistryString(RegistryRoot::CurrentUser, SignonKey, QStringLiteral("SignonSiz"),
                        QStringLiteral("1^800^600"));
    SignonNotification notification(component);
    TfrmSignonMsg form(notification);
    form.show();
    form.move(120, 80);
    form.resize(750, 520);
    // No modal loop is running, so done() is called directly to take the path on which the window
    // saves its appearance.
    form.done(QDialog::Accepted);
    // The window was moved to x 120, y 80, and the top is stored first, hence 80 before 120.
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, SignonKey, QStringLiteral("SignonPos")),
              QStringLiteral("2^80^120"));
    // Size "Current" keeps the saved size.
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, SignonKey, QStringLiteral("SignonSiz")),
              QStringLiteral("1^800^600"));
}

// The font depends on the width of the screen the test runs on, so the expected size is worked out
// here and not fixed.
TEST_F(NotificationWindow, LargeAppearanceSchemeMaximisesWithALargerFont) {
    WriteRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Control Panel\\Appearance"),
                        QStringLiteral("Current"), QStringLiteral("Windows Standard (large)"));
    SignonNotification notification(component);
    TfrmSignonMsg form(notification);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    const int width = QGuiApplication::primaryScreen()->geometry().width();
    // Rows must stay in rising order because the first width above the screen's wins: 1024 is
    // below 1100 and gives 15, 1280 is below 1900 and gives 19.
    const struct {
        int widthBelow;
        int fontSize;
    } sizes[] = {{700, 9}, {750, 10}, {900, 11}, {1100, 15}, {1200, 16}, {1900, 19}};
    // Stands for screens 1900 or wider, which match no row; 1920 is such a width.
    int expected = 28;
    for (const auto& size : sizes) {
        if (width < size.widthBelow) {
            expected = size.fontSize;
            break;
        }
    }
    // The designed look is recorded after the large-screen rule, so the stored
    // appearance keeps the larger font.
    EXPECT_EQ(form.mmoMsg->Font().Size, expected) << width;
}

// Signs on with a token against a scripted server, so the notification window opens where it does
// in use: in the middle of a connect.
class TokenSignOn : public NotificationWindow {
  protected:
    void SetUp() override {
        // The directory from which the sign-on help file path is expected to start.
        WriteRegistryString(RegistryRoot::LocalMachine, QStringLiteral("Software\\Mervo\\Linkor"),
                            QStringLiteral("LinkorDr"), QStringLiteral("/opt/linkor"));
        // JDOE is the name the connection line is expected to show.
        source.token = {QStringLiteral("TOKEN-1"), QStringLiteral("SECID-1"), QString(),
                        QStringLiteral("JDOE")};
        InstallFederatedTokenSource(&source);
        component.SetServer(QStringLiteral("127.0.0.1"));
    }
    // Runs before the fixture's members are destroyed, so the installed pointer never outlives
    // source.
    void TearDown() override { InstallFederatedTokenSource(nullptr); }

    // Returns nothing when the connect succeeds. The server must already exist, since its port is
    // read here.
    std::optional<ELinkorError> ConnectTo(Conversation& server) {
        component.SetListenerPort(server.Port());
        return ConnectError(component);
    }

    // The exchanges up to the request for the notice. A test appends what follows, or nothing to
    // make that request fail. TEST.DOMAIN in the first answer is the domain shown in the
    // connection line.
    static std::vector<Exchange> UntilIntro() {
        return {{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0", "TEST.DOMAIN", "1"}},
                {EssoValidate, {"42", "0", "0", ""}},
                {GetUserInfo, UserDetails()},
                {GetLinkorInfo, {"0"}}};
    }

    FixedTokenSource source;
};

// The window's contents are checked inside the script step, while the sign-on waits for the
// window; the connect can finish only once the step has clicked OK.
TEST_F(TokenSignOn, ShowsTheNoticeAndTheConnectionUntilAcknowledged) {
    Conversation server(UntilIntro() + std::vector<Exchange>{{IntroMsg, IntroLines},
                                                             {DivisionGet, {"0"}},
                                                             {CreateContext, {"1"}}});
    // A known value, so that the end of the test can tell that the sign-on put the application's
    // help file back.
    TLinkorApplication::SetHelpFile(QStringLiteral("application.hlp"));
    ModalScript script;
    script.Expect(WindowName, [](QDialog& dialog) {
        auto& form = static_cast<TfrmSignonMsg&>(dialog);
        EXPECT_EQ(form.mmoMsg->Lines().ToStringList(), IntroLines);
        EXPECT_FALSE(form.mmoMsg->DetectedLinks().isEmpty());
        EXPECT_EQ(form.lblConnection->text(),
                  QStringLiteral("JDOE has a connection to TEST.DOMAIN using IPv4."));
        EXPECT_EQ(TLinkorApplication::HelpFile(), TLinkorApplication::SignonHelpFile());
        EXPECT_TRUE(TLinkorApplication::HelpFile().startsWith(QStringLiteral("/opt/linkor")));
        QStringList entries;
        for (const QAction* action : form.actions()) {
            entries.append(action->text());
        }
        EXPECT_EQ(entries, QStringList({"&Properties...", "&About RPCLinkor"}));
        ClickButton(form, "BitBtn1");
    });

    const auto error = ConnectTo(server);
    ASSERT_FALSE(error) << qPrintable(component.RPCLError());
    EXPECT_EQ(script.Seen(), QStringList{WindowName});
    EXPECT_EQ(TLinkorApplication::HelpFile(), QStringLiteral("application.hlp"));
    EXPECT_TRUE(component.Connected());
}

// The About window opens on top of the notice, so its step is listed second and runs inside
// trigger(). OK is clicked after that.
TEST_F(TokenSignOn, AboutCommandShowsTheVersion) {
    Conversation server(UntilIntro() + std::vector<Exchange>{{IntroMsg, IntroLines},
                                                             {DivisionGet, {"0"}},
                                                             {CreateContext, {"1"}}});
    QString about;
    ModalScript script;
    script.Expect(WindowName, [](QDialog& dialog) {
        for (QAction* action : dialog.actions()) {
            if (action->objectName() == QStringLiteral("windowMenuEntry2")) {
                action->trigger();
            }
        }
        ClickButton(dialog, "BitBtn1");
    });
    script.Expect(QStringLiteral("frmErrMsg"), [&about](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About RPCLinkor"));
        // If the memo is not found, about stays empty and the check after the connect fails.
        if (auto* memo = FindChild<QPlainTextEdit>(dialog, QStringLiteral("mmoErrorMessage"))) {
            about = memo->toPlainText();
        }
        dialog.accept();
    });

    ASSERT_FALSE(ConnectTo(server)) << qPrintable(component.RPCLError());
    // Compares whole lines, so a longer patch number that merely begins with 65 would not pass.
    EXPECT_TRUE(
        about.split(QLatin1Char('\n')).contains(QStringLiteral("RPCLinkor Version is ZQR*1.1*65")))
        << qPrintable(about);
}

// The server drops the connection after the user details and server information, so the request
// for the notice gets no answer. The script expects no window, and none may have been seen.
TEST_F(TokenSignOn, FailedNoticeCallEndsTheSignOnWithoutAWindow) {
    Conversation server(UntilIntro(), Conversation::Ending::Drop);
    ModalScript script;

    const auto error = ConnectTo(server);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(script.Seen().isEmpty());
    EXPECT_FALSE(component.Connected());
}

}  // namespace
