#include "linkor/server/sts/SamlAssertion.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QXmlStreamReader>

#include "linkor/base/ConstantTime.h"

namespace SamlAssertion {

namespace {

// Used both to write the attributes and to recognise them, by exact comparison. Tokens issued
// before a change to a name would no longer yield that field.
const QString UpnName = QStringLiteral("upn");
const QString SubjectIdName = QStringLiteral("urn:oasis:names:tc:xspa:1.0:subject:subject-id");
const QString SecidName = QStringLiteral("urn:qz:pld:iam:secid");
const QString SignatureNamespace = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
// Counted in characters of the whole token, envelope included, and checked before parsing.
constexpr qsizetype MaxTokenCharacters = 64 * 1024;

// Whole seconds in UTC, with the Z that ParseTime insists on: 90 gives "1970-01-01T00:01:30Z".
QString Time(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

std::optional<qint64> ParseTime(const QString& text) {
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    // A text without a zone is read as local time and would mean a different moment on each
    // machine, so it is refused.
    if (!time.isValid() || time.timeSpec() != Qt::UTC) {
        return std::nullopt;
    }
    return time.toSecsSinceEpoch();
}

// What the signature covers. A field that Verify is to hand out belongs here and in SignedText, or
// it could be changed without breaking the signature.
struct SignedFields {
    QString id, issueInstant, issuer, notBefore, notOnOrAfter;
    FederatedIdentity identity;
};

// Each field is preceded by its length in UTF-8 bytes: the id "_a" and an empty issue instant
// begin the text as "qvn-saml-1|2:_a|0:". Without the lengths, a '|' inside a value could pass for
// the border between two fields. The order of the fields is part of the format.
QByteArray SignedText(const SignedFields& f) {
    QByteArray text("qvn-saml-1");
    for (const QString* field : {&f.id, &f.issueInstant, &f.issuer, &f.notBefore, &f.notOnOrAfter,
                                 &f.identity.upn, &f.identity.subjectId, &f.identity.secid}) {
        const QByteArray bytes = field->toUtf8();
        text += '|' + QByteArray::number(bytes.size()) + ':' + bytes;
    }
    return text;
}

QByteArray Signature(const SignedFields& fields, const QByteArray& key) {
    return QMessageAuthenticationCode::hash(SignedText(fields), key, QCryptographicHash::Sha256);
}

// Escapes for the XML only. The reader undoes it, so both sides sign the plain value.
QString Attribute(const QString& name, const QString& value) {
    return QStringLiteral("<saml:Attribute Name=\"") + name.toHtmlEscaped() +
           QStringLiteral("\"><saml:AttributeValue>") + value.toHtmlEscaped() +
           QStringLiteral("</saml:AttributeValue></saml:Attribute>");
}

// What a parse of the token found; each field at most once.
struct Parsed {
    int assertions = 0;
    SignedFields fields;
    QString signatureValue;
    QString algorithm;
    // Counts rather than flags: a repeated element overwrites the value but leaves a count of 2,
    // which Parse refuses.
    int issuers = 0, conditions = 0, signatures = 0;
    int upns = 0, subjectIds = 0, secids = 0;
};

// Expects the reader on the start of an Attribute and, when it succeeds, leaves it on the matching
// end. An attribute with an unknown name is skipped and is no error.
bool ReadAttribute(QXmlStreamReader& reader, Parsed& parsed) {
    const QString name = reader.attributes().value(QStringLiteral("Name")).toString();
    QString* target = nullptr;
    int* count = nullptr;
    if (name == UpnName) {
        target = &parsed.fields.identity.upn;
        count = &parsed.upns;
    } else if (name == SubjectIdName) {
        target = &parsed.fields.identity.subjectId;
        count = &parsed.subjectIds;
    } else if (name == SecidName) {
        target = &parsed.fields.identity.secid;
        count = &parsed.secids;
    } else {
        reader.skipCurrentElement();
        return true;
    }
    // The attribute must hold exactly one value: an empty one ends with 0, a list of two with 2,
    // and both fail.
    int values = 0;
    while (reader.readNextStartElement()) {
        if (reader.namespaceUri() != Namespace ||
            reader.name() != QLatin1String("AttributeValue")) {
            return false;
        }
        *target = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        // An element inside the value puts the reader into its error state. That ends this loop,
        // and Parse refuses the token by hasError.
        ++values;
    }
    ++*count;
    return values == 1;
}

// Walks through the assertion to its end tag and matches elements at any depth, which is how it
// finds the attributes inside their statement and the signature value inside the signature.
bool ReadAssertion(QXmlStreamReader& reader, Parsed& parsed) {
    ++parsed.assertions;
    const QXmlStreamAttributes attributes = reader.attributes();
    parsed.fields.id = attributes.value(QStringLiteral("ID")).toString();
    parsed.fields.issueInstant = attributes.value(QStringLiteral("IssueInstant")).toString();
    // Open elements whose end tag is still to come. Subject with its NameID takes it from 1 to 3
    // and back to 1; the assertion's own end tag makes it 0. The branches that read or skip a
    // whole element consume its end tag too, so they must leave the depth alone.
    int depth = 1;
    // Broken or cut-off XML also makes atEnd true. The function then still returns true, and the
    // caller has to look at hasError.
    while (depth > 0 && !reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const bool saml = reader.namespaceUri() == Namespace;
        const bool ds = reader.namespaceUri() == SignatureNamespace;
        const QStringView name = reader.name();
        if (saml && name == QLatin1String("Issuer")) {
            ++parsed.issuers;
            parsed.fields.issuer = reader.readElementText();
        } else if (saml && name == QLatin1String("Conditions")) {
            ++parsed.conditions;
            parsed.fields.notBefore =
                reader.attributes().value(QStringLiteral("NotBefore")).toString();
            parsed.fields.notOnOrAfter =
                reader.attributes().value(QStringLiteral("NotOnOrAfter")).toString();
            reader.skipCurrentElement();
        } else if (saml && name == QLatin1String("Attribute")) {
            if (!ReadAttribute(reader, parsed)) {
                return false;
            }
        } else if (ds && name == QLatin1String("SignatureMethod")) {
            parsed.algorithm = reader.attributes().value(QStringLiteral("Algorithm")).toString();
            reader.skipCurrentElement();
        } else if (ds && name == QLatin1String("SignatureValue")) {
            ++parsed.signatures;
            parsed.signatureValue = reader.readElementText();
        } else if (saml && name == QLatin1String("Assertion")) {
            // The fields of a nested assertion would otherwise mix with those of the outer one.
            return false;
        } else {
            ++depth;
        }
    }
    return true;
}

// Elements around the assertion are passed over, so a bare assertion is read just like one inside
// a SOAP envelope.
std::optional<Parsed> Parse(const QString& token, QString& reason) {
    Parsed parsed;
    QXmlStreamReader reader(token);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        // A document type can declare entities that expand into other text; tokens need none.
        if (type == QXmlStreamReader::DTD) {
            reason = QStringLiteral("The token holds a document type declaration.");
            return std::nullopt;
        }
        if (type == QXmlStreamReader::StartElement && reader.namespaceUri() == Namespace &&
            reader.name() == QLatin1String("Assertion")) {
            // A second assertion is refused before it is read, so it cannot overwrite the fields
            // of the first.
            if (parsed.assertions > 0 || !ReadAssertion(reader, parsed)) {
                reason = QStringLiteral("The token is not one well-formed assertion.");
                return std::nullopt;
            }
        }
    }
    // Catches the reader errors that ReadAssertion leaves behind, and well-formed XML that holds
    // no assertion at all.
    if (reader.hasError() || parsed.assertions != 1) {
        reason = QStringLiteral("The token is not one well-formed assertion.");
        return std::nullopt;
    }
    // The secid is required, while upn and subject id may be absent. An absent one stays empty and
    // enters the signed text as "|0:".
    if (parsed.issuers != 1 || parsed.conditions != 1 || parsed.signatures != 1 ||
        parsed.upns > 1 || parsed.subjectIds > 1 || parsed.secids != 1) {
        reason = QStringLiteral("The token's assertion lacks a part or repeats one.");
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

QString IssueTokenResponse(const FederatedIdentity& identity, const QString& issuer,
                           const QByteArray& key, qint64 now, qint64 lifetimeSeconds) {
    SignedFields fields;
    // 128 random bits become 32 hex digits. The underscore in front is needed because an XML ID
    // must not begin with a digit.
    quint64 random[2] = {QRandomGenerator::system()->generate64(),
                         QRandomGenerator::system()->generate64()};
    fields.id = QStringLiteral("_") +
                QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
    fields.issueInstant = Time(now);
    fields.issuer = issuer;
    fields.notBefore = Time(now);
    // The end itself is no longer valid: issued at 1000 for 300 seconds, the token ends at 1300.
    fields.notOnOrAfter = Time(now + lifetimeSeconds);
    fields.identity = identity;
    // Signed only after all the fields are set, and over their unescaped values. The XML below
    // must carry the same values, or Verify computes another signature.
    const QString signature = QString::fromLatin1(Signature(fields, key).toBase64());
    return QStringLiteral(
               "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<soapenv:Body><wst:RequestSecurityTokenResponse "
               "xmlns:wst=\"http://docs.oasis-open.org/ws-sx/ws-trust/200512\">"
               "<wst:RequestedSecurityToken><saml:Assertion xmlns:saml=\"") +
           Namespace + QStringLiteral("\" Version=\"2.0\" ID=\"") + fields.id +
           QStringLiteral("\" IssueInstant=\"") + fields.issueInstant +
           QStringLiteral("\"><saml:Issuer>") + issuer.toHtmlEscaped() +
           QStringLiteral("</saml:Issuer><ds:Signature xmlns:ds=\"") + SignatureNamespace +
           QStringLiteral("\"><ds:SignatureMethod Algorithm=\"") + SignatureAlgorithm +
           QStringLiteral("\"/><ds:SignatureValue>") + signature +
           QStringLiteral("</ds:SignatureValue></ds:Signature><saml:Subject><saml:NameID>") +
           identity.upn.toHtmlEscaped() +
           QStringLiteral("</saml:NameID></saml:Subject><saml:Conditions NotBefore=\"") +
           fields.notBefore + QStringLiteral("\" NotOnOrAfter=\"") + fields.notOnOrAfter +
           QStringLiteral("\"/><saml:AttributeStatement>") + Attribute(UpnName, identity.upn) +
           Attribute(SubjectIdName, identity.subjectId) + Attribute(SecidName, identity.secid) +
           QStringLiteral(
               "</saml:AttributeStatement></saml:Assertion></wst:RequestedSecurityToken>"
               "</wst:RequestSecurityTokenResponse></soapenv:Body></soapenv:Envelope>");
}

std::optional<Verified> Verify(const QString& token, const QByteArray& key, qint64 now,
                               QString& reason) {
    if (key.size() < MinimumKeyBytes) {
        reason = QStringLiteral("This server has no key to check federated tokens with.");
        return std::nullopt;
    }
    if (token.isEmpty() || token.size() > MaxTokenCharacters) {
        reason = QStringLiteral("The token is empty or too long.");
        return std::nullopt;
    }
    std::optional<Parsed> parsed = Parse(token, reason);
    if (!parsed) {
        return std::nullopt;
    }
    const QByteArray::FromBase64Result presented = QByteArray::fromBase64Encoding(
        parsed->signatureValue.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (parsed->algorithm != SignatureAlgorithm || !presented ||
        !ConstantTimeEquals(*presented, Signature(parsed->fields, key))) {
        reason = QStringLiteral("The token's signature is not that of the trusted token service.");
        return std::nullopt;
    }
    const std::optional<qint64> notBefore = ParseTime(parsed->fields.notBefore);
    const std::optional<qint64> notOnOrAfter = ParseTime(parsed->fields.notOnOrAfter);
    if (!notBefore || !notOnOrAfter) {
        reason = QStringLiteral("The token's validity times are not readable.");
        return std::nullopt;
    }
    if (now + ClockSkewSeconds < *notBefore) {
        reason = QStringLiteral("The token is not valid yet.");
        return std::nullopt;
    }
    if (now >= *notOnOrAfter + ClockSkewSeconds) {
        reason = QStringLiteral("The token has expired.");
        return std::nullopt;
    }
    return Verified{parsed->fields.id, parsed->fields.identity, *notOnOrAfter};
}

}  // namespace SamlAssertion
