// A Qt Widgets program on the installed library, embedding the component as
// the README shows: the Qt sign-on windows installed, one call, its result.
#include <linkor/client/Trpcl.h>
#include <linkor/signon/QtSignonUserInterface.h>
#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The interface object must outlive the scoped installation on the next line; destruction in
    // reverse order sees to that.
    QtSignonUserInterface signonWindows;
    ScopedSignonUserInterface installed(signonWindows);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        return 2;
    }
    TRPCLinkor linkor;
    // Setting by name goes through Qt's property system. A name the class does not declare would
    // compile and merely create a dynamic property.
    linkor.setProperty("Server", args[1]);
    linkor.setProperty("ListenerPort", args[2].toInt());
    linkor.SetAccessVerifyCodes(qEnvironmentVariable("LINKOR_ACCESS_VERIFY"));
    // Failures are signalled instead of thrown, which is why main has no try block.
    linkor.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    QTextStream out(stdout);
    QObject::connect(&linkor, &TRPCLinkor::callFinished,
                     [&out](const QString& result) { out << "finished: " << result << Qt::endl; });
    QObject::connect(&linkor, &TRPCLinkor::failed,
                     [&out](const QString& text) { out << "failed: " << text << Qt::endl; });
    linkor.CreateContext(QStringLiteral("ZQR LINKOR EXAMPLE"));
    linkor.SetRemoteProcedure(QStringLiteral("ZQR EXAMPLE ECHO STRING"));
    linkor.Param()[0]->SetPType(TParamType::literal);
    linkor.Param()[0]->SetValue(args[3]);
    // The result is printed by the callFinished handler, so the return value is not used.
    linkor.strCall();
    return linkor.RPCLError().isEmpty() ? 0 : 1;
}
