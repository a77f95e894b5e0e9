// A console program on the installed library: connects to HOST PORT, signs on
// with the codes in LINKOR_ACCESS_VERIFY, echoes PHRASE and prints the answer.
#include <linkor/client/Trpcl.h>
#include <linkor/wire/ELinkorError.h>
#include <QCoreApplication>
#include <QTextStream>

#include "client/Trpcl.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    // arguments() counts the program name, so three operands make a size of 4.
    if (args.size() != 4) {
        err << "usage: outside_call HOST PORT PHRASE\n";
        return 2;
    }
    // Declared after out, so it is destroyed first and the handler below never writes to a stream
    // that is gone.
    TRPCLinkor linkor;
    QObject::connect(&linkor, &TRPCLinkor::connectedChanged, [&out](bool connected) {
        out << "connected: " << (connected ? "yes" : "no") << Qt::endl;
    });
    linkor.SetServer(args[1]);
    linkor.SetListenerPort(args[2].toInt());
    // The codes have to be in place before CreateContext, which connects and signs on with them.
    linkor.SetAccessVerifyCodes(qEnvironmentVariable("LINKOR_ACCESS_VERIFY"));
    try {
        if (!linkor.CreateContext(QStringLiteral("ZQR LINKOR EXAMPLE"))) {
            err << "the context was refused" << Qt::endl;
            return 1;
        }
        linkor.SetRemoteProcedure(QStringLiteral("ZQR EXAMPLE ECHO STRING"));
        linkor.Param()[0]->SetPType(TParamType::literal);
        linkor.Param()[0]->SetValue(args[3]);
        out << "echo: " << linkor.strCall() << Qt::endl;
        out << "user: " << linkor.User()->Name() << Qt::endl;
        // Disconnecting inside the try block means an ELinkorError raised here is reported like
        // any other.
        linkor.SetConnected(false);
    } catch (const ELinkorError& error) {
        err << "failed: " << error.Message() << Qt::endl;
        return 1;
    }
    // Greeting exists only in this program's own client/Trpcl.h, so this shows that the quoted
    // include did not pick up the library's header.
    out << outside::Greeting() << Qt::endl;
    return 0;
}
