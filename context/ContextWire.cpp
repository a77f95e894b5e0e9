/*
 * Turns messages into length-prefixed CBOR frames and back, checking what arrives. A sender starts
 * with Message, adds fields and passes the map to Frame. A receiver feeds raw bytes to a
 * FrameReader, calls Next until it returns none, and reads fields with TextField and
 * ItemsFromCbor. A failed reader stays failed, but frames completed before the bad one can still
 * be taken.
 */
#include "linkor/context/ContextWire.h"

#include <QCborArray>
#include <QCborParserError>
#include <QtEndian>

#include "linkor/context/ContextManagerCore.h"

namespace ContextWire {

namespace {

constexpr qsizetype LengthBytes = 4;

}  // namespace

QCborMap Message(const QString& op) {
    QCborMap message;
    message.insert(QStringLiteral("v"), Version);
    message.insert(QStringLiteral("op"), op);
    return message;
}

QByteArray Frame(const QCborMap& message) {
    const QByteArray body = message.toCborValue().toCbor();
    QByteArray frame(LengthBytes, '\0');
    // The length covers the body alone: 300 bytes give the prefix 00 00 01 2C and a frame of 304
    // bytes.
    qToBigEndian(static_cast<quint32>(body.size()), frame.data());
    return frame + body;
}

QCborValue ItemsToCbor(const IContextItemCollection& items) {
    QCborArray array;
    for (const IContextItem& item : items.Items()) {
        array.append(QCborArray{item.Name(), item.Value()});
    }
    return array;
}

// One bad entry rejects the whole list. Repeated names pass and are merged by Add: [a,1], [b,2],
// [a,3] becomes a=3, b=2. The item limit applies to the entries as sent, before merging.
std::optional<IContextItemCollection> ItemsFromCbor(const QCborValue& value) {
    if (!value.isArray()) {
        return std::nullopt;
    }
    const QCborArray array = value.toArray();
    if (array.size() > ContextLimits::MaxItems) {
        return std::nullopt;
    }
    IContextItemCollection items;
    for (const QCborValue& entry : array) {
        // For an entry that is not an array this yields an empty one, so it can be taken before
        // the type is tested.
        const QCborArray pair = entry.toArray();
        if (!entry.isArray() || pair.size() != 2 || !pair.at(0).isString() ||
            !pair.at(1).isString()) {
            return std::nullopt;
        }
        const QString name = pair.at(0).toString();
        const QString text = pair.at(1).toString();
        if (name.isEmpty() || name.size() > ContextLimits::MaxNameLength ||
            text.size() > ContextLimits::MaxValueLength) {
            return std::nullopt;
        }
        items.Add(IContextItem(name, text));
    }
    return items;
}

std::optional<QString> TextField(const QCborMap& message, const QString& key, qsizetype maxLength) {
    const QCborValue value = message.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    QString text = value.toString();
    if (text.size() > maxLength) {
        return std::nullopt;
    }
    return text;
}

void FrameReader::Feed(const QByteArray& bytes) {
    // After a failure the next frame boundary is unknown, so further bytes are dropped.
    if (Failed()) {
        return;
    }
    buffer_.append(bytes);
    Parse();
}

std::optional<QCborMap> FrameReader::Next() {
    if (frames_.empty()) {
        return std::nullopt;
    }
    QCborMap frame = std::move(frames_.front());
    frames_.pop_front();
    return frame;
}

// Moves a position over the complete frames and removes the used bytes once at the end. A frame
// with a 10-byte body needs 14 bytes; with 12 buffered, 8 of the body are there, so it waits for
// the next Feed.
void FrameReader::Parse() {
    qsizetype at = 0;
    while (buffer_.size() - at >= LengthBytes) {
        const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + at);
        // Tested on the prefix alone, so an oversized message fails at once instead of being
        // buffered first.
        if (length == 0 || length > MaxFrameLength) {
            error_ = QStringLiteral("A message of %1 bytes is outside the limit of 1 to %2 bytes.")
                         .arg(length)
                         .arg(MaxFrameLength);
            break;
        }
        if (buffer_.size() - at - LengthBytes < static_cast<qsizetype>(length)) {
            break;
        }
        QCborParserError parse;
        const QCborValue value = QCborValue::fromCbor(
            buffer_.mid(at + LengthBytes, static_cast<qsizetype>(length)), &parse);
        at += LengthBytes + static_cast<qsizetype>(length);
        if (parse.error != QCborError::NoError || !value.isMap()) {
            error_ = QStringLiteral("A message is not a CBOR map.");
            break;
        }
        const QCborMap map = value.toMap();
        // A missing or non-numeric version reads as -1 and is refused like a wrong one.
        if (map.value(QStringLiteral("v")).toInteger(-1) != Version) {
            error_ = QStringLiteral("A message is not of version %1 of the shared-context wire.")
                         .arg(Version);
            break;
        }
        if (!map.value(QStringLiteral("op")).isString()) {
            error_ = QStringLiteral("A message names no operation.");
            break;
        }
        frames_.push_back(map);
    }
    if (Failed()) {
        buffer_.clear();
        return;
    }
    buffer_.remove(0, at);
}

}  // namespace ContextWire
