// A console program on the installed library that sets nothing up: the
// server, its port and the token service come from the machine settings. It
// echoes PHRASE and prints the answer, and says how the user was signed on.
#include <linkor/client/Trpcl.h>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: outside_token PHRASE\n";
        return 2;
    }
    TRPCLinkor linkor;
    linkor.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    QObject::connect(&linkor, &TRPCLinkor::failed,
                     [&err](const QString& text) { err << "failed: " << text << Qt::endl; });
    if (!linkor.CreateContext(QStringLiteral("ZQR LINKOR EXAMPLE"))) {
        return 1;
    }
    out << "token for: " << linkor.FedoLogonName() << Qt::endl;
    linkor.SetRemoteProcedure(QStringLiteral("ZQR EXAMPLE ECHO STRING"));
    linkor.Param()[0]->SetPType(TParamType::literal);
    linkor.Param()[0]->SetValue(args[1]);
    const QString echo = linkor.strCall();
    if (!linkor.RPCLError().isEmpty()) {
        return 1;
    }
    out << "echo: " << echo << Qt::endl;
    return 0;
}
