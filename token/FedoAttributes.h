#pragma once

#include <QString>

// The markers of the three user attributes in a token, matched exactly as
// written (case-sensitive).
namespace FedoMarker {
inline const QString ADUPN = QStringLiteral("<saml:Attribute Name=\"upn\"");
inline const QString LogonName = QStringLiteral("urn:oasis:names:tc:xspa:1.0:subject:subject-id");
inline const QString SECID = QStringLiteral("urn:qz:pld:iam:secid");
}  // namespace FedoMarker

// The value of the attribute that `marker` names: after the marker's first
// occurrence (up to its second), before the first closing value tag, after the
// first opening value tag. Taken as it stands: no trimming, no entity
// decoding. Empty when the token, the marker or a value tag is missing.
QString ExtractFedoAttribute(const QString& token, const QString& marker);
