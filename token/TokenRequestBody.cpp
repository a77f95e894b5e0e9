/*
 * Builds the SOAP request text by joining fixed fragments, namespace constants and escaped names,
 * then encodes it as the bytes to post.
 */
#include "linkor/token/TokenRequestBody.h"

namespace N = TokenRequestNamespace;

QString TokenRequestBody(const QString& computerName, const QString& programName,
                         const QString& issuerHost) {
    // The names go into element text, so markup characters in them must be escaped: an unescaped
    // ampersand in a program called A&B.exe would make the XML malformed.
    const QString relyingParty = QStringLiteral("https://") + computerName.toHtmlEscaped() +
                                 QStringLiteral("/Vantel_RPC_Linkor/") +
                                 programName.toHtmlEscaped();
    // GetMyToken() passes only the host of the service address, so a port given there does not
    // appear in the issuer.
    const QString issuer = QStringLiteral("https://") + issuerHost.toHtmlEscaped() +
                           QStringLiteral("/Issuer/smtoken/SAML2");
    // The wsa prefix is declared twice because a declaration holds only inside its own element,
    // and the two addresses sit in separate branches.
    return QStringLiteral("<soapenv:Envelope xmlns:soapenv=\"") + N::SoapEnvelope +
           QStringLiteral("\" xmlns:ns=\"") + N::WsTrust +
           QStringLiteral(
               "\"><soapenv:Header/><soapenv:Body><ns:RequestSecurityToken>"
               "<ns:Base><wss:TLS xmlns:wss=\"") +
           N::WsSecurity + QStringLiteral("\"/></ns:Base><wsp:AppliesTo xmlns:wsp=\"") +
           N::WsPolicy + QStringLiteral("\"><wsa:EndpointReference xmlns:wsa=\"") +
           N::WsAddressing + QStringLiteral("\"><wsa:Address>") + relyingParty +
           QStringLiteral(
               "</wsa:Address></wsa:EndpointReference></wsp:AppliesTo>"
               "<ns:Issuer><wsa:Address xmlns:wsa=\"") +
           N::WsAddressing + QStringLiteral("\">") + issuer +
           QStringLiteral("</wsa:Address></ns:Issuer><ns:RequestType>") + N::ValidateRequestType +
           QStringLiteral(
               "</ns:RequestType> </ns:RequestSecurityToken></soapenv:Body>"
               "</soapenv:Envelope>");
}

QByteArray CreatePost(const QString& body) {
    return body.toUtf8();
}
