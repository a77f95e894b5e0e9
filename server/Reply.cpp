/*
 * Builds the three kinds of reply and turns a Reply into bytes. The text is encoded in the active
 * code page, and both encoding functions share EncodeReplyAppend, which adds to a buffer without
 * clearing it.
 */
#include "linkor/server/Reply.h"

#include "linkor/base/AnsiCodePage.h"
#include "linkor/wire/MessageEncoding.h"

namespace {

constexpr qsizetype MaxSegmentLength = 255;
constexpr char ErrorReportMark = '\x18';

void AppendSegment(const QString& text, QByteArray& out) {
    if (text.isEmpty()) {
        out.append('\0');
        return;
    }
    // Cut after encoding, as the length byte counts bytes: 300 single-byte characters become 255.
    const QByteArray bytes = AnsiCodePage::Active().Encode(text).left(MaxSegmentLength);
    out.append(static_cast<char>(static_cast<unsigned char>(bytes.size())));
    out.append(bytes);
}

}  // namespace

Reply ResultLines(const QStringList& lines) {
    return Reply{QString(), QString(), lines.join(QStringLiteral("\r\n"))};
}

Reply SecurityRefusal(const QString& text) {
    return Reply{text, QString(), QString()};
}

Reply ErrorReport(const QString& reason) {
    return Reply{QString(), QString(), QChar(ErrorReportMark) + reason};
}

QByteArray EncodeReply(const Reply& reply) {
    QByteArray out;
    EncodeReplyAppend(reply, out);
    return out;
}

void EncodeReplyAppend(const Reply& reply, QByteArray& out) {
    // The 8 covers the two length bytes and the end byte, with five left for short segments.
    out.reserve(out.size() + reply.data.size() + 8);
    AppendSegment(reply.security, out);
    AppendSegment(reply.application, out);
    AnsiCodePage::Active().EncodeAppend(reply.data, out);
    out.append(EndOfMessage);
}
