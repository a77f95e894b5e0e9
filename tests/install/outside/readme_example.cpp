/*
 * Embeds the component in a Qt Widgets program and makes one echo call, with the sign-on windows
 * installed first and failures arriving at a signal handler instead of as exceptions.
 */
#include <linkor/client/Trpcl.h>
#include <linkor/signon/QtSignonUserInterface.h>
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtSignonUserInterface signonWindows;  // without it the sign-on fails and says so
    ScopedSignonUserInterface installed(signonWindows);
    TRPCLinkor linkor;
    linkor.SetServer(QStringLiteral("127.0.0.1"));
    linkor.SetListenerPort(9300);
    linkor.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);  // failures only signalled
    // Connected before CreateContext, so that a failed connection or sign-on is reported too.
    QObject::connect(&linkor, &TRPCLinkor::failed,
                     [](const QString& text) { qWarning("%s", qPrintable(text)); });
    linkor.CreateContext(QStringLiteral("ZQR LINKOR EXAMPLE"));  // connects and signs on first
    linkor.SetRemoteProcedure(QStringLiteral("ZQR EXAMPLE ECHO STRING"));
    linkor.Param()[0]->SetPType(TParamType::literal);
    linkor.Param()[0]->SetValue(QStringLiteral("Hello"));
    qInfo("%s", qPrintable(linkor.strCall()));
}
