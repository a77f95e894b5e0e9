/*
 * Cuts one attribute's value out of a token by three text searches, each working on the result
 * before, without parsing the XML.
 */
#include "linkor/token/FedoAttributes.h"

#include "linkor/base/MFunStr.h"

QString ExtractFedoAttribute(const QString& token, const QString& marker) {
    if (token.isEmpty()) {
        return QString();
    }
    const QString afterMarker = GetPiece(token, marker, 2);
    const QString beforeClose = GetPiece(afterMarker, QStringLiteral("</saml:AttributeValue>"), 1);
    return GetPiece(beforeClose, QStringLiteral("<saml:AttributeValue>"), 2);
}
