#include "linkor/sample/fQvnSample1.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "linkor/base/Exception.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/ChildProgram.h"
#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRFont.h"
#include "linkor/wire/ErrorTable.h"

namespace {

const QString ExampleContext = QStringLiteral("ZQR LINKOR EXAMPLE");
const QString SetVisitorProcedure = QStringLiteral("KMV SET VISITOR");
const QString EchoProcedure = QStringLiteral("ZQR EXAMPLE ECHO STRING");
const char* const SignedOnToRemote = QT_TRANSLATE_NOOP("TForm1", "Signed  on to Remote Server");
const char* const RemoteConnectionFailed =
    QT_TRANSLATE_NOOP("TForm1", "Connection to Remote Server failed!");
const char* const FirstConnect =
    QT_TRANSLATE_NOOP("TForm1", "First connect by clicking on one of the Connect buttons");

QString ServerAndPort(const QString& server, int port) {
    return QCoreApplication::translate("TForm1", "%1, port %2").arg(server).arg(port);
}

// The text of a port box as a listener port.
int PortNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        throw Exception(
            QCoreApplication::translate("TForm1", "'%1' is not a valid integer value").arg(text));
    }
    if (value < 1 || value > 65535) {
        throw Exception(
            QCoreApplication::translate("TForm1",
                                        "'%1' is not a valid port: give a whole number from 1 "
                                        "to 65535.")
                .arg(text));
    }
    return value;
}

// No layout manages the window, so the label must take its size from its text; at a widget's
// default size the longer texts would be cut off. The parent owns the label, as it does the
// controls made by the two functions below.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry, bool enabled) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setEnabled(enabled);
    return button;
}

}  // namespace

TForm1::TForm1(const SamplePhrases& phrases, QWidget* parent) : QWidget(parent), phrases_(phrases) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Ravelmark Sample1"));
    setFont(NamedFont(QStringLiteral("MS Sans Serif"), 11));
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setAutoFillBackground(true);
    resize(719, 348);
    move(196, 107);

    CreateControls();
    CreateWaitControls();
    // What a screen reader reads: the edit fields have no label of their own.
    const struct {
        QWidget* control;
        QString name;
        QString description;
    } described[] = {
        {AuthServer, tr("Authenticating Server IP"), tr("The address of the sign-on server")},
        {AuthPort, tr("Authenticating Server Port"), tr("The port of the sign-on server")},
        {RemoteServer, tr("Remote Server IP"), tr("The address of the server to call")},
        {RemotePort, tr("Remote Server Port"), tr("The port of the server to call")},
        {edtPhrase, tr("Phrase to Echo"), tr("The text the server sends back")},
        {btnEcho, tr("Echo"), tr("Sends the phrase to the server")},
        {edtReturned, tr("Echoed"), tr("The text the server sent back")},
        {btnTCPIP, tr("TCP/IP Connect"), tr("Connects over TCP/IP with a sign-on")},
        {btnM2M, tr("M2M Connect"), tr("Connects with the key phrase, without a sign-on")},
        {btnDisconnect, tr("Disconnect"), tr("Closes the connection")},
        {btnHTTP, tr("HTTP Connect"), tr("Connects to the remote server with the security phrase")},
        {edtProgram, tr("Program to Start"), tr("A program to start on this connection")},
        {btnStartProgram, tr("Start"), tr("Starts the program")},
    };
    for (const auto& d : described) {
        d.control->setAccessibleName(d.name);
        d.control->setAccessibleDescription(d.description);
    }
    SetTabOrder();
    CreateComponent();

    connect(btnTCPIP, &QPushButton::clicked, this, [this] { Guarded(&TForm1::btnTCPIPClick); });
    connect(btnM2M, &QPushButton::clicked, this, [this] { Guarded(&TForm1::btnM2MClick); });
    connect(btnHTTP, &QPushButton::clicked, this, [this] { Guarded(&TForm1::btnHTTPClick); });
    connect(btnEcho, &QPushButton::clicked, this, [this] { Guarded(&TForm1::btnEchoClick); });
    connect(btnDisconnect, &QPushButton::clicked, this,
            [this] { Guarded(&TForm1::btnDisconnectClick); });
    connect(btnStartProgram, &QPushButton::clicked, this,
            [this] { Guarded(&TForm1::btnStartProgramClick); });
    // Enter in the phrase echoes it, as the button would.
    connect(edtPhrase, &QLineEdit::returnPressed, this, [this] {
        if (!Waiting()) {
            Guarded(&TForm1::btnEchoClick);
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (waitingFor_) {
            cancelled_ = true;
            waitingFor_->abort();
        }
    });
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    Label1 = MakeLabel(this, "Label1", tr("Authenticating Server IP"), 94, 24);
    AuthServer = MakeEdit(this, "AuthServer", QString(), QRect(94, 39, 191, 21));
    Label2 = MakeLabel(this, "Label2", tr("Port"), 307, 24);
    AuthPort = MakeEdit(this, "AuthPort", QString(), QRect(307, 39, 88, 21));
    Label3 = MakeLabel(this, "Label3", tr("Remote Server IP"), 94, 78);
    RemoteServer =
        MakeEdit(this, "RemoteServer", QStringLiteral("127.00.0.1"), QRect(94, 94, 191, 21));
    Label4 = MakeLabel(this, "Label4", tr("Port"), 307, 78);
    RemotePort = MakeEdit(this, "RemotePort", QStringLiteral("9500"), QRect(307, 94, 88, 21));
    Label11 = MakeLabel(this, "Label11",
                        tr("Must edit KMVQVN TEST1 and KMVQVN TEST2 entries in file"), 94, 118);
    Label12 = MakeLabel(this, "Label12",
                        tr("8994.5 to set your own authentication server address and port numbers"),
                        94, 134);
    Label5 = MakeLabel(this, "Label5", tr("Phrase to Echo"), 78, 213);
    edtPhrase = MakeEdit(this, "edtPhrase", QString(), QRect(78, 229, 246, 21));
    btnEcho = MakeButton(this, "btnEcho", tr("Echo"), QRect(174, 260, 73, 25), false);
    lblEchoed = MakeLabel(this, "lblEchoed", tr("Echoed"), 78, 291);
    edtReturned = MakeEdit(this, "edtReturned", QString(), QRect(78, 307, 246, 21));
    btnTCPIP = MakeButton(this, "btnTCPIP", tr("TCP/IP Connect"), QRect(449, 39, 96, 25), true);
    btnM2M = MakeButton(this, "btnM2M", tr("M2M Connect"), QRect(449, 78, 96, 25), true);
    btnDisconnect =
        MakeButton(this, "btnDisconnect", tr("Disconnect"), QRect(567, 78, 74, 25), false);
    btnHTTP = MakeButton(this, "btnHTTP", tr("HTTP Connect"), QRect(449, 118, 96, 24), true);
    Label6 = MakeLabel(this, "Label6", tr("No Authenticatiing Server"), 449, 150);
    Label7 = MakeLabel(this, "Label7", tr("Must have Qvn Sample Server running"), 449, 166);
    Label8 = MakeLabel(this, "Label8", tr("Edited KMVQVN TEST3 in file 8994.5"), 449, 181);
    Label9 = MakeLabel(this, "Label9", tr("To set Sample Server IP"), 449, 197);
    Label10 = MakeLabel(this, "Label10", tr("Firewall off"), 496, 213);
    Label13 = MakeLabel(this, "Label13", tr("Program to Start"), 449, 244);
    edtProgram = MakeEdit(this, "edtProgram", QString(), QRect(449, 260, 190, 21));
    btnStartProgram =
        MakeButton(this, "btnStartProgram", tr("Start"), QRect(645, 258, 66, 25), false);
}

void TForm1::SetTabOrder() {
    QWidget* const order[] = {AuthServer,  AuthPort,   RemoteServer,   RemotePort, edtPhrase,
                              edtReturned, btnTCPIP,   btnEcho,        btnM2M,     btnDisconnect,
                              btnHTTP,     edtProgram, btnStartProgram};
    // setTabOrder links two widgets at a time, so the 13 entries need 12 calls, made from front to
    // back to form one chain.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    AuthServer->setFocus();
}

// Values stored with the component belong between SetLoading(true) and Loaded, which ends the
// loading phase.
void TForm1::CreateComponent() {
    RPCL = new TRPCLinkor(this);
    RPCL->setObjectName(QStringLiteral("RPCL"));
    // The values stored with the window, read in as a form reads its components.
    RPCL->SetLoading(true);
    RPCL->SetClearParameters(true);
    RPCL->SetClearResults(true);
    RPCL->SetConnected(false);
    // This port and the server name below hold only until a connect button is pressed:
    // DoConnection and btnHTTPClick set both anew before connecting.
    RPCL->SetListenerPort(9200);
    RPCL->SetRpcVersion(QStringLiteral("0"));
    RPCL->SetServer(QStringLiteral("LINKORSERVER"));
    RPCL->SetKernelLogIn(true);
    RPCL->LogIn()->SetMode(TLoginMode::lmAVCodes);
    RPCL->LogIn()->SetPromptDivision(false);
    RPCL->SetUseSecureConnection(TSecure::secureNone);
    RPCL->SetSSHHide(false);
    RPCL->Loaded();
}

// Hands a handler's exception to the application's handler, since it must not escape into Qt's
// event loop. Nothing is rolled back: when DoConnection finds a bad remote port after the first
// sign-on, RPCL already has the remote server's name.
void TForm1::Guarded(void (TForm1::*action)()) {
    try {
        (this->*action)();
    } catch (const std::exception& error) {
        TLinkorApplication::HandleException(this, error);
    }
}

void TForm1::ShowMessage(const QString& text) {
    ShowMessageBox(this, QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
}

// An empty result means that the user has been told why. It cannot be mistaken for a valid phrase,
// because SamplePhraseProblem refuses an empty one.
QString TForm1::UsablePhrase(const SamplePhraseSetting& setting) {
    const QString phrase = phrases_.*(setting.member);
    const QString problem = SamplePhraseProblem(setting, phrase);
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        return QString();
    }
    return phrase;
}

void TForm1::DoConnection(const QString& keyPhrase) {
    const QString server = AuthServer->text();
    const int port = PortNumber(AuthPort->text());
    // The authenticating server signs the user on in the ordinary way; the
    // phrase of an earlier remote sign-on is not for it.
    RPCL->SetSecurityPhrase(QString());
    RPCL->SetContextor(sharedContext_);
    ConnectTo(server, port, [this, keyPhrase](const QStringList&) {
        if (!RPCL->Connected()) {
            ShowMessage(tr("Initial Sign-on Failed"));
            return;
        }
        RPCL->SetRemoteProcedure(SetVisitorProcedure);
        // A server that gives no token may answer with no line at all.
        Await(RPCL->asyncCall(), tr("Waiting for a visitor token"),
              [this, keyPhrase](const QStringList& results) {
                  AfterToken(keyPhrase, results.value(0));
              });
    });
}

void TForm1::AfterToken(const QString& keyPhrase, const QString& token) {
    RPCL->SetConnected(false);
    ShowMessage(tr("Token: ") + token);
    if (token.isEmpty()) {
        return;
    }
    const QString server = RemoteServer->text();
    const int port = PortNumber(RemotePort->text());
    RPCL->SetSecurityPhrase(keyPhrase + PieceDelimiter + token);
    // The shared context's token is the authenticating server's; the remote
    // server is not shown it.
    RPCL->SetContextor(nullptr);
    ConnectTo(server, port, [this](const QStringList&) {
        if (RPCL->Connected()) {
            SignedOnToRemoteServer();
        } else {
            ShowMessage(tr(RemoteConnectionFailed));
        }
    });
}

void TForm1::ConnectTo(const QString& server, int port, Then then) {
    RPCL->SetServer(server);
    RPCL->SetListenerPort(port);
    Await(RPCL->asyncConnect(), tr("Connecting to %1").arg(ServerAndPort(server, port)),
          std::move(then), ServerAndPort(server, port));
}

void TForm1::Await(TRPCLinkorReply* reply, const QString& what, Then then, const QString& where) {
    waitingFor_ = reply;
    cancelled_ = false;
    enabledBeforeWait_.clear();
    for (QWidget* button :
         {static_cast<QWidget*>(btnTCPIP), static_cast<QWidget*>(btnM2M),
          static_cast<QWidget*>(btnHTTP), static_cast<QWidget*>(btnDisconnect),
          static_cast<QWidget*>(btnEcho), static_cast<QWidget*>(btnStartProgram)}) {
        enabledBeforeWait_.append({button, button->isEnabled()});
        button->setEnabled(false);
    }
    lblWaiting->setText(what);
    lblWaiting->adjustSize();
    lblWaiting->show();
    busyIndicator->show();
    btnCancel->show();
    btnCancel->setEnabled(true);

    connect(reply, &TRPCLinkorReply::finished, this,
            [this, reply, then = std::move(then)](const QStringList& results) {
                reply->deleteLater();
                EndWaiting();
                try {
                    then(results);
                } catch (const std::exception& error) {
                    TLinkorApplication::HandleException(this, error);
                }
            });
    connect(reply, &TRPCLinkorReply::failed, this,
            [this, reply, where](const QString& errorText, int code) {
                reply->deleteLater();
                const bool byTheUser = cancelled_ && code == SocketCode::Interrupted;
                EndWaiting();
                if (byTheUser) {
                    return;
                }
                QString text = errorText;
                if (!where.isEmpty()) {
                    text += QStringLiteral("\r\n") + tr("Server was: ") + where;
                }
                TLinkorApplication::HandleException(this, Exception(text));
            });
}

void TForm1::EndWaiting() {
    waitingFor_.clear();
    cancelled_ = false;
    for (const auto& [button, enabled] : enabledBeforeWait_) {
        if (button) {
            button->setEnabled(enabled);
        }
    }
    enabledBeforeWait_.clear();
    lblWaiting->hide();
    busyIndicator->hide();
    btnCancel->hide();
}

void TForm1::SignedOnToRemoteServer() {
    ShowMessage(tr(SignedOnToRemote));
    RPCL->CreateContext(ExampleContext);
    btnDisconnect->setEnabled(true);
    btnEcho->setEnabled(true);
    btnStartProgram->setEnabled(true);
    btnM2M->setEnabled(false);
    btnTCPIP->setEnabled(false);
}

// Differs from btnM2MClick only in the phrase it uses.
void TForm1::btnTCPIPClick() {
    const QString keyPhrase = UsablePhrase(TCPIPKeyPhraseSetting());
    if (!keyPhrase.isEmpty()) {
        DoConnection(keyPhrase);
    }
}

void TForm1::btnM2MClick() {
    const QString keyPhrase = UsablePhrase(M2MKeyPhraseSetting());
    if (!keyPhrase.isEmpty()) {
        DoConnection(keyPhrase);
    }
}

void TForm1::btnHTTPClick() {
    const QString securityPhrase = UsablePhrase(HTTPSecurityPhraseSetting());
    if (securityPhrase.isEmpty()) {
        return;
    }
    const QString server = RemoteServer->text();
    const int port = PortNumber(RemotePort->text());
    RPCL->SetSecurityPhrase(securityPhrase);
    RPCL->SetContextor(nullptr);
    ConnectTo(server, port, [this](const QStringList&) {
        if (!RPCL->Connected()) {
            ShowMessage(tr(RemoteConnectionFailed));
            return;
        }
        SignedOnToRemoteServer();
        btnHTTP->setEnabled(false);
    });
}

void TForm1::btnEchoClick() {
    if (edtPhrase->text().isEmpty()) {
        ShowMessage(tr("No text in Phrase"));
        return;
    }
    if (!RPCL->Connected()) {
        ShowMessage(tr(FirstConnect));
        return;
    }
    RPCL->SetRemoteProcedure(EchoProcedure);
    TParamRecord* phrase = RPCL->Param()[0];
    phrase->SetPType(TParamType::literal);
    phrase->SetValue(edtPhrase->text());
    Await(RPCL->asyncCall(), tr("Waiting for the echo"), [this](const QStringList& results) {
        if (results.isEmpty()) {
            throw EListError(tr("List index out of bounds (0)"));
        }
        edtReturned->setText(results.constFirst());
    });
}

// Closes the connection first, so the buttons change only if that did not throw. All three connect
// buttons come back on, whichever of them had signed on.
void TForm1::btnDisconnectClick() {
    RPCL->SetConnected(false);
    btnDisconnect->setEnabled(false);
    btnEcho->setEnabled(false);
    btnStartProgram->setEnabled(false);
    btnM2M->setEnabled(true);
    btnTCPIP->setEnabled(true);
    btnHTTP->setEnabled(true);
}

void TForm1::btnStartProgramClick() {
    if (edtProgram->text().trimmed().isEmpty()) {
        ShowMessage(tr("No program to start"));
        return;
    }
    if (!RPCL->Connected()) {
        ShowMessage(tr(FirstConnect));
        return;
    }
    QString error;
    if (!StartChildProgram(edtProgram->text(), RPCL, error)) {
        lblProgramStarted->setText(tr("Not started: ") + error);
        lblProgramStarted->adjustSize();
        ShowMessage(error);
        return;
    }
    lblProgramStarted->setText(tr("Started: ") + edtProgram->text().trimmed());
    lblProgramStarted->adjustSize();
}

void TForm1::CreateWaitControls() {
    // In the free band below the server boxes, hidden until something waits.
    lblWaiting = MakeLabel(this, "lblWaiting", QString(), 94, 156);
    busyIndicator = new QProgressBar(this);
    busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    // No known end: the bar moves to and fro.
    busyIndicator->setRange(0, 0);
    busyIndicator->setTextVisible(false);
    busyIndicator->setGeometry(94, 174, 191, 16);
    btnCancel = MakeButton(this, "btnCancel", tr("Cancel"), QRect(307, 170, 88, 25), true);
    lblWaiting->hide();
    busyIndicator->hide();
    btnCancel->hide();
    lblProgramStarted = MakeLabel(this, "lblProgramStarted", QString(), 449, 286);
}
