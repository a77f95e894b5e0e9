/*
 * Words the message for a failed connect: where it was tried, what the component said and what the
 * user might change. Nothing is stored between calls. TlsHint picks its advice by searching the
 * component's text for fixed English phrases, so rewording those messages silently loses the hint.
 * The added advice starts with a newline, ready to follow the failure text.
 */
#include "linkor/cli/ConnectFailure.h"

#include <QHostAddress>
#include "linkor/cli/LinkorText.h"

// "::1" with port 9300 gives "[::1]:9300"; without brackets the port would read as one more group
// of the address. Host names do not parse as an address and stay as they are.
QString ServerAddress(const QString& host, int port) {
    // Only a bare IPv6 address gets brackets; one already in them keeps its own.
    const bool ipv6 = !host.startsWith(QLatin1Char('[')) &&
                      QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
    const QString shownHost = ipv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

bool IsDefaultServer(const QString& host) {
    return host == QStringLiteral("LINKORSERVER");
}

QString ConnectFailureText(const QString& host, int port, const QString& componentText,
                           bool serverNamed) {
    QString text =
        LinkorText::tr("cannot connect to %1: %2").arg(ServerAddress(host, port), componentText);
    if (!serverNamed) {
        text += LinkorText::tr(
                    "\nNo server was named, so linkor tried the default host \"%1\". Name one "
                    "with --server HOST (or LINKOR_SERVER), or the machine setting \"Server\" "
                    "under HKEY_LOCAL_MACHINE\\Software\\Mervo\\Linkor.")
                    .arg(host);
    }
    return text;
}

QString TlsHint(const QString& componentText, bool tls, bool caFileGiven) {
    if (!tls) {
        // A TLS server drops a plain client's handshake without a word.
        if (componentText.contains(QStringLiteral("connection lost")) ||
            componentText.contains(QStringLiteral("No error code returned"))) {
            return LinkorText::tr(
                "\nThe server ended the connection at the handshake; it may speak TLS on this "
                "port: try again with --tls.");
        }
        return {};
    }
    // The narrower phrase is tested first, so a text that also mentions TLS still gets the advice
    // about the certificate.
    if (componentText.contains(QStringLiteral("certificate is not trusted")) && !caFileGiven) {
        return LinkorText::tr(
            "\nWhen a CA of your own signed the server's certificate, name its PEM file with "
            "--tls-ca FILE.");
    }
    if (componentText.contains(QStringLiteral("TLS")) && !caFileGiven) {
        return LinkorText::tr(
            "\nCheck that the server speaks TLS on this port; a CA of your own is named with "
            "--tls-ca FILE.");
    }
    return {};
}
