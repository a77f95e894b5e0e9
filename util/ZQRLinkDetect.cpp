/*
 * Finds links with one case-insensitive pattern, cuts trailing punctuation off each match and,
 * separately, turns a link's text into a URL to open. DetectLinks reports positions within the
 * text it was given, while LinkUrl sees only the link text and therefore tests the prefixes again.
 */
#include "linkor/util/ZQRLinkDetect.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& LinkPattern() {
    // Web links first, so that a user name inside one is not read as mail.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"((?<![\w@.])(?:(?:https?|ftp)://|www\.)[^\s<>"]+)"
            R"(|(?<![\w@.])mailto:[^\s<>"]+)"
            R"(|(?<![\w.%+-])[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}(?![\w-]))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Punctuation that ends a sentence is not part of the link; a closing
// bracket is kept when the link opened one.
qsizetype TrimmedLength(QStringView link) {
    qsizetype length = link.size();
    while (length > 0) {
        const QChar last = link.at(length - 1);
        if (QStringLiteral(".,;:!?'\"").contains(last)) {
            --length;
        } else if (last == QLatin1Char(')') && link.first(length).count(QLatin1Char('(')) <
                                                   link.first(length).count(QLatin1Char(')'))) {
            --length;
        } else {
            break;
        }
    }
    return length;
}

bool IsAllowedScheme(const QString& scheme) {
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https") ||
           scheme == QStringLiteral("ftp") || scheme == QStringLiteral("mailto");
}

}  // namespace

QList<TDetectedLink> DetectLinks(QStringView text) {
    QList<TDetectedLink> links;
    auto matches = LinkPattern().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const qsizetype length = TrimmedLength(match.capturedView());
        // A bare "www." or "mailto:" is no link.
        if (length <= 4 ||
            (match.capturedView().startsWith(u"mailto:", Qt::CaseInsensitive) && length <= 7)) {
            continue;
        }
        links.append(
            {match.capturedStart(), length, text.sliced(match.capturedStart(), length).toString()});
    }
    return links;
}

QUrl LinkUrl(const QString& linkText) {
    QString address = linkText.trimmed();
    if (address.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) {
        address.prepend(QStringLiteral("http://"));
    } else if (!address.contains(QStringLiteral("://")) &&
               !address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive) &&
               address.contains(QLatin1Char('@'))) {
        address.prepend(QStringLiteral("mailto:"));
    }
    const QUrl url(address, QUrl::StrictMode);
    // Text that got no prefix above and has no scheme of its own fails here too.
    if (!url.isValid() || !IsAllowedScheme(url.scheme().toLower())) {
        return QUrl();
    }
    return url;
}
