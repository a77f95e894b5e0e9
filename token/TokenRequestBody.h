#pragma once

#include <QByteArray>
#include <QString>

// The namespaces of the token request.
namespace TokenRequestNamespace {
inline const QString SoapEnvelope = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString WsTrust = QStringLiteral("http://docs.oasis-open.org/ws-sx/ws-trust/200512");
inline const QString WsSecurity = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
inline const QString WsPolicy = QStringLiteral("http://schemas.xmlsoap.org/ws/2004/09/policy");
inline const QString WsAddressing =
    QStringLiteral("http://schemas.xmlsoap.org/ws/2004/08/addressing");
inline const QString ValidateRequestType =
    QStringLiteral("http://schemas.xmlsoap.org/ws/2005/02/trust/Validate");
}  // namespace TokenRequestNamespace

// The WS-Trust "Validate" request, one line: the relying party is this
// program on this computer, the issuer the token service's host.
QString TokenRequestBody(const QString& computerName, const QString& programName,
                         const QString& issuerHost);

// The bytes posted for the body: one byte per character for the ASCII range
// (all the body holds but the two names); other characters as UTF-8, the
// encoding an XML document without a declaration is read in.
QByteArray CreatePost(const QString& body);
