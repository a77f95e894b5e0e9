#include <linkor/client/Trpcl.h>
#include <linkor/signon/QtSignonUserInterface.h>
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtSignonUserInterface signonWindows;  // without it the sign-on fails and says so
    ScopedSignonUserInterface installed(signonWindows);
    TRPCLinkor linkor;  // server, port and token service: the machine settings
    linkor.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);  // failures only signalled
    QObject::connect(&linkor, &TRPCLinkor::failed,
                     [](const QString& text) { qWarning("%s", qPrintable(text)); });
    // Connects and signs on first: by token where the machine names a token
    // service, else in the sign-on window.
    if (!linkor.CreateContext(QStringLiteral("ZQR LINKOR EXAMPLE"))) {
        return 1;  // not signed on (a cancelled window too), or no access
    }
    linkor.SetRemoteProcedure(QStringLiteral("ZQR EXAMPLE ECHO STRING"));
    linkor.Param()[0]->SetPType(TParamType::literal);
    linkor.Param()[0]->SetValue(QStringLiteral("Hello"));
    const QString echo = linkor.strCall();
    if (!linkor.RPCLError().isEmpty()) {
        return 1;
    }
    qInfo("%s", qPrintable(echo));
    return 0;
}
