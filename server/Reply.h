#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the server answers to one request.
struct Reply {
    QString security;     // non-empty: the call was refused, and this says why
    QString application;  // "U411" would ask the client to send the request again
    QString data;
};

// The lines of a result, separated by CR LF.
Reply ResultLines(const QStringList& lines);

// A refusal in the security segment; the client raises it as an error.
Reply SecurityRefusal(const QString& text);

// A server error report: data that begins with the character of code 24.
Reply ErrorReport(const QString& reason);

// The reply on the wire: one byte L1, L1 bytes of security segment, one byte
// L2, L2 bytes of application segment, the data, then the byte 4. Segments
// longer than 255 bytes are cut to 255.
QByteArray EncodeReply(const Reply& reply);
// The same, appended to `out`.
void EncodeReplyAppend(const Reply& reply, QByteArray& out);
