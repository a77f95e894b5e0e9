/*
 * Words the message for a failed connect, with the address it was tried at and, when no server was
 * named, how to name one.
 */
#include "linkor/cli/ConnectFailure.h"

QString ServerAddress(const QString& host, int port) {
    // A colon in the host marks an IPv6 address: "::1" with port 9300 gives "[::1]:9300", which
    // keeps the port apart from the address.
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

bool IsDefaultServer(const QString& host) {
    return host == QStringLiteral("LINKORSERVER");
}

QString ConnectFailureText(const QString& host, int port, const QString& componentText,
                           bool serverNamed) {
    QString text =
        QStringLiteral("cannot connect to %1: %2").arg(ServerAddress(host, port), componentText);
    if (!serverNamed) {
        text += QStringLiteral(
                    "\nNo server was named, so linkor tried the default host \"%1\". Name one "
                    "with --server HOST (or LINKOR_SERVER), or the machine setting \"Server\" "
                    "under HKEY_LOCAL_MACHINE\\Software\\Mervo\\Linkor.")
                    .arg(host);
    }
    return text;
}
