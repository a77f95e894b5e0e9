/*
 * Fetches the server's intro text and words the connection line from what the component already
 * holds. Only IntroText calls the server; ConnectionLine just reads state.
 */
#include "linkor/signon/SignonNotification.h"

#include "linkor/client/Trpcl.h"
#include "linkor/wire/ServerProcedures.h"

QStringList SignonNotification::IntroText() {
    component_.SetRemoteProcedure(ServerProcedure::IntroMsg);
    QStringList lines;
    component_.lstCall(lines);
    return lines;
}

QString SignonNotification::ConnectionLine() const {
    if (!component_.RPCLError().isEmpty() || component_.FedoLogonName().isEmpty()) {
        return QString();
    }
    QString kind = QStringLiteral("a connection to ");
    // With security 2 and protocol 6 the line reads "<logon name> has an encrypted connection to
    // <domain> using IPv6."; a security value other than 1 or 2 keeps the plain wording.
    if (component_.IPsecSecurity() == 1) {
        kind = QStringLiteral("a secure connection to ");
    } else if (component_.IPsecSecurity() == 2) {
        kind = QStringLiteral("an encrypted connection to ");
    }
    QString protocol;
    if (component_.IPprotocol() == 4) {
        protocol = QStringLiteral("IPv4.");
    } else if (component_.IPprotocol() == 6) {
        protocol = QStringLiteral("IPv6.");
    }
    return component_.FedoLogonName() + QStringLiteral(" has ") + kind +
           component_.LogIn()->DomainName() + QStringLiteral(" using ") + protocol;
}
