/*
 * Turns command-line style arguments into secure-connection settings on the component. The
 * one-argument overload picks the source list and the other scans it, matching keywords without
 * regard to ASCII letter case.
 */
#include "linkor/client/SecureOptions.h"

#include <QCoreApplication>

#include "linkor/client/Trpcl.h"

namespace {

// Only the letters a to z are raised, so that a value keeps any other
// character as typed.
QString AsciiUpper(const QString& text) {
    // Raising only a to z keeps the length unchanged, so a prefix found in the raised copy ends at
    // the same place in the original argument.
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return upper;
}

QString AfterPrefix(const QString& argument, QLatin1StringView prefix) {
    return argument.mid(prefix.size());
}

}  // namespace

void ReadSecureOptions(TRPCLinkor& component) {
    // A list that is present but empty still replaces the command line, and then no option is
    // read.
    if (component.SecureOptionArguments()) {
        ReadSecureOptions(component, *component.SecureOptionArguments());
    } else {
        ReadSecureOptions(component, QCoreApplication::arguments().mid(1));
    }
}

void ReadSecureOptions(TRPCLinkor& component, const QStringList& arguments) {
    static constexpr QLatin1StringView Port("SSHPORT=");
    static constexpr QLatin1StringView User("SSHUSER=");
    static constexpr QLatin1StringView Password("SSHPW=");

    for (const QString& argument : arguments) {
        if (argument.isEmpty()) {
            break;
        }
        const QString upper = AsciiUpper(argument);
        // Read anew for each argument, so the first of SSH and PLINK wins and a choice already set
        // on the component stays. The valued options work the other way: the last one wins.
        const bool unset = component.UseSecureConnection() == TSecure::secureNone;
        if (upper == QLatin1StringView("SSH") && unset) {
            component.SetUseSecureConnection(TSecure::secureAttachmate);
        } else if (upper == QLatin1StringView("PLINK") && unset) {
            component.SetUseSecureConnection(TSecure::securePlink);
        } else if (upper.startsWith(Port)) {
            component.SetSSHport(AfterPrefix(upper, Port));
        } else if (upper.startsWith(User)) {
            // Cut from the original argument to keep its case: "sshuser=Ann" gives "Ann".
            component.SetSSHUser(AfterPrefix(argument, User));
        } else if (upper.startsWith(Password)) {
            component.SetSSHpw(AfterPrefix(argument, Password));
        } else if (upper == QLatin1StringView("SSHHIDE")) {
            component.SetSSHHide(true);
        }
    }
}
