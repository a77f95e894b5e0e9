#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

// A web or mail link found in a text: where it starts, its length, its text.
struct TDetectedLink {
    qsizetype Start = 0;
    qsizetype Length = 0;
    QString Text;

    bool operator==(const TDetectedLink&) const = default;
};

// The web links (http, https, ftp, "www." names) and mail links ("mailto:"
// and bare addresses) of one line of text, in order, not overlapping.
QList<TDetectedLink> DetectLinks(QStringView text);

// The address that a detected link text opens: "www." names become http,
// bare mail addresses mailto. Any other scheme gives an invalid URL, so that a
// click never starts a local program or file.
QUrl LinkUrl(const QString& linkText);
