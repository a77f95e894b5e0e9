#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Who a federated token says its holder is.
struct FederatedIdentity {
    QString upn;
    QString subjectId;
    QString secid;
};

// The demo token service's tokens: a SAML 2.0 assertion with the three
// attributes and a validity window, signed with HMAC-SHA-256 under a key
// that the token service and the demo server share. The signature covers
// every value the server acts on, each written with its length, so no value
// can be moved, changed or added unnoticed.
namespace SamlAssertion {

inline const QString Namespace = QStringLiteral("urn:oasis:names:tc:SAML:2.0:assertion");
inline const QString SignatureAlgorithm =
    QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#hmac-sha256");
// A shared key shorter than this is refused.
inline constexpr qsizetype MinimumKeyBytes = 32;
// How far the two clocks may differ.
inline constexpr qint64 ClockSkewSeconds = 60;

// The whole reply of the token service: a SOAP envelope with a WS-Trust
// response holding the signed assertion. `now` and the times are seconds
// since the epoch.
QString IssueTokenResponse(const FederatedIdentity& identity, const QString& issuer,
                           const QByteArray& key, qint64 now, qint64 lifetimeSeconds);

struct Verified {
    QString id;
    FederatedIdentity identity;
    qint64 notOnOrAfter = 0;
};

// Checks a token as the client received it: one assertion, signed with
// `key`, inside its validity window at `now`. Empty with the reason otherwise.
std::optional<Verified> Verify(const QString& token, const QByteArray& key, qint64 now,
                               QString& reason);

}  // namespace SamlAssertion
