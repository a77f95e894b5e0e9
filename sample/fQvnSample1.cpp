#include "linkor/sample/fQvnSample1.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "linkor/base/Exception.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/ChildProgram.h"
#include "linkor/client/Trpcl.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRFont.h"

namespace {

const QString ExampleContext = QStringLiteral("ZQR LINKOR EXAMPLE");
const QString SetVisitorProcedure = QStringLiteral("KMV SET VISITOR");
const QString EchoProcedure = QStringLiteral("ZQR EXAMPLE ECHO STRING");
const QString SignedOnToRemote = QStringLiteral("Signed  on to Remote Server");
const QString RemoteConnectionFailed = QStringLiteral("Connection to Remote Server failed!");

// The text of a port box as a listener port.
int PortNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    if (value < 1 || value > 65535) {
        throw Exception(QStringLiteral("'%1' is not a valid port: give a whole number from 1 "
                                       "to 65535.")
                            .arg(text));
    }
    return value;
}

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
    setWindowTitle(QStringLiteral("Ravelmark Sample1"));
    setFont(NamedFont(QStringLiteral("MS Sans Serif"), 11));
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setAutoFillBackground(true);
    resize(719, 348);
    move(196, 107);

    CreateControls();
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
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    Label1 = MakeLabel(this, "Label1", QStringLiteral("Authenticating Server IP"), 94, 24);
    AuthServer = MakeEdit(this, "AuthServer", QString(), QRect(94, 39, 191, 21));
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Port"), 307, 24);
    AuthPort = MakeEdit(this, "AuthPort", QString(), QRect(307, 39, 88, 21));
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Remote Server IP"), 94, 78);
    RemoteServer =
        MakeEdit(this, "RemoteServer", QStringLiteral("127.00.0.1"), QRect(94, 94, 191, 21));
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Port"), 307, 78);
    RemotePort = MakeEdit(this, "RemotePort", QStringLiteral("9500"), QRect(307, 94, 88, 21));
    Label11 = MakeLabel(this, "Label11",
                        QStringLiteral("Must edit KMVQVN TEST1 and KMVQVN TEST2 entries in file"),
                        94, 118);
    Label12 = MakeLabel(
        this, "Label12",
        QStringLiteral("8994.5 to set your own authentication server address and port numbers"), 94,
        134);
    Label5 = MakeLabel(this, "Label5", QStringLiteral("Phrase to Echo"), 78, 213);
    edtPhrase = MakeEdit(this, "edtPhrase", QString(), QRect(78, 229, 246, 21));
    btnEcho = MakeButton(this, "btnEcho", QStringLiteral("Echo"), QRect(174, 260, 73, 25), false);
    lblEchoed = MakeLabel(this, "lblEchoed", QStringLiteral("Echoed"), 78, 291);
    edtReturned = MakeEdit(this, "edtReturned", QString(), QRect(78, 307, 246, 21));
    btnTCPIP = MakeButton(this, "btnTCPIP", QStringLiteral("TCP/IP Connect"),
                          QRect(449, 39, 96, 25), true);
    btnM2M =
        MakeButton(this, "btnM2M", QStringLiteral("M2M Connect"), QRect(449, 78, 96, 25), true);
    btnDisconnect = MakeButton(this, "btnDisconnect", QStringLiteral("Disconnect"),
                               QRect(567, 78, 74, 25), false);
    btnHTTP =
        MakeButton(this, "btnHTTP", QStringLiteral("HTTP Connect"), QRect(449, 118, 96, 24), true);
    Label6 = MakeLabel(this, "Label6", QStringLiteral("No Authenticatiing Server"), 449, 150);
    Label7 =
        MakeLabel(this, "Label7", QStringLiteral("Must have Qvn Sample Server running"), 449, 166);
    Label8 =
        MakeLabel(this, "Label8", QStringLiteral("Edited KMVQVN TEST3 in file 8994.5"), 449, 181);
    Label9 = MakeLabel(this, "Label9", QStringLiteral("To set Sample Server IP"), 449, 197);
    Label10 = MakeLabel(this, "Label10", QStringLiteral("Firewall off"), 496, 213);
    Label13 = MakeLabel(this, "Label13", QStringLiteral("Program to Start"), 449, 244);
    edtProgram = MakeEdit(this, "edtProgram", QString(), QRect(449, 260, 190, 21));
    btnStartProgram = MakeButton(this, "btnStartProgram", QStringLiteral("Start"),
                                 QRect(645, 258, 66, 25), false);
}

void TForm1::SetTabOrder() {
    QWidget* const order[] = {AuthServer,  AuthPort,   RemoteServer,   RemotePort, edtPhrase,
                              edtReturned, btnTCPIP,   btnEcho,        btnM2M,     btnDisconnect,
                              btnHTTP,     edtProgram, btnStartProgram};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    AuthServer->setFocus();
}

void TForm1::CreateComponent() {
    RPCL = new TRPCLinkor(this);
    RPCL->setObjectName(QStringLiteral("RPCL"));
    // The values stored with the window, read in as a form reads its components.
    RPCL->SetLoading(true);
    RPCL->SetClearParameters(true);
    RPCL->SetClearResults(true);
    RPCL->SetConnected(false);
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
    RPCL->SetServer(AuthServer->text());
    RPCL->SetListenerPort(PortNumber(AuthPort->text()));
    // The authenticating server signs the user on in the ordinary way; the
    // phrase of an earlier remote sign-on is not for it.
    RPCL->SetSecurityPhrase(QString());
    RPCL->SetContextor(sharedContext_);
    RPCL->SetConnected(true);
    if (!RPCL->Connected()) {
        ShowMessage(QStringLiteral("Initial Sign-on Failed"));
        return;
    }
    RPCL->SetRemoteProcedure(SetVisitorProcedure);
    RPCL->Call();
    // A server that gives no token may answer with no line at all.
    const QString token = RPCL->Results().value(0);
    RPCL->SetConnected(false);
    ShowMessage(QStringLiteral("Token: ") + token);
    if (token.isEmpty()) {
        return;
    }
    RPCL->SetServer(RemoteServer->text());
    RPCL->SetListenerPort(PortNumber(RemotePort->text()));
    RPCL->SetSecurityPhrase(keyPhrase + PieceDelimiter + token);
    // The shared context's token is the authenticating server's; the remote
    // server is not shown it.
    RPCL->SetContextor(nullptr);
    RPCL->SetConnected(true);
    if (RPCL->Connected()) {
        SignedOnToRemoteServer();
    } else {
        ShowMessage(RemoteConnectionFailed);
    }
}

void TForm1::SignedOnToRemoteServer() {
    ShowMessage(SignedOnToRemote);
    RPCL->CreateContext(ExampleContext);
    btnDisconnect->setEnabled(true);
    btnEcho->setEnabled(true);
    btnStartProgram->setEnabled(true);
    btnM2M->setEnabled(false);
    btnTCPIP->setEnabled(false);
}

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
    RPCL->SetServer(RemoteServer->text());
    RPCL->SetListenerPort(PortNumber(RemotePort->text()));
    RPCL->SetSecurityPhrase(securityPhrase);
    RPCL->SetContextor(nullptr);
    RPCL->SetConnected(true);
    if (!RPCL->Connected()) {
        ShowMessage(RemoteConnectionFailed);
        return;
    }
    SignedOnToRemoteServer();
    btnHTTP->setEnabled(false);
}

void TForm1::btnEchoClick() {
    if (edtPhrase->text().isEmpty()) {
        ShowMessage(QStringLiteral("No text in Phrase"));
        return;
    }
    if (!RPCL->Connected()) {
        ShowMessage(QStringLiteral("First connect by clicking on one of the Connect buttons"));
        return;
    }
    RPCL->SetRemoteProcedure(EchoProcedure);
    TParamRecord* phrase = RPCL->Param()[0];
    phrase->SetPType(TParamType::literal);
    phrase->SetValue(edtPhrase->text());
    RPCL->Call();
    if (RPCL->Results().isEmpty()) {
        throw EListError(QStringLiteral("List index out of bounds (0)"));
    }
    edtReturned->setText(RPCL->Results().constFirst());
}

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
        ShowMessage(QStringLiteral("No program to start"));
        return;
    }
    if (!RPCL->Connected()) {
        ShowMessage(QStringLiteral("First connect by clicking on one of the Connect buttons"));
        return;
    }
    QString error;
    if (!StartChildProgram(edtProgram->text(), RPCL, error)) {
        ShowMessage(error);
    }
}
