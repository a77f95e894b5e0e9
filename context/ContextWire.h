#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <deque>
#include <optional>

#include "linkor/context/ContextItems.h"

// The wire between a program and the desktop's context manager: frames of a
// 4-byte big-endian length and that many bytes of one CBOR map, which carries
// the version ("v") and the operation ("op").
//
//   program -> manager: join {label, passcode, filter}, get, start,
//                       end {commit, items}
//   manager -> program: ok {privilege | items}, error {message},
//                       committed {items} (a change another one committed)
//
// Items are an array of [name, value] pairs, in order.
namespace ContextWire {

inline constexpr int Version = 1;
inline constexpr qsizetype MaxFrameLength = 256 * 1024;

namespace Op {
inline const QString Join = QStringLiteral("join");
inline const QString Get = QStringLiteral("get");
inline const QString Start = QStringLiteral("start");
inline const QString End = QStringLiteral("end");
inline const QString Ok = QStringLiteral("ok");
inline const QString Error = QStringLiteral("error");
inline const QString Committed = QStringLiteral("committed");
}  // namespace Op

// A map with the version and the operation, ready for more fields.
QCborMap Message(const QString& op);
QByteArray Frame(const QCborMap& message);

QCborValue ItemsToCbor(const IContextItemCollection& items);
// The items of a message, or none when they are not well formed or break
// the bounds of ContextLimits.
std::optional<IContextItemCollection> ItemsFromCbor(const QCborValue& value);

// A text field of at most maxLength characters; none when missing, of
// another type or too long.
std::optional<QString> TextField(const QCborMap& message, const QString& key, qsizetype maxLength);

// Cuts frames out of the bytes fed to it, however they arrive. Bytes that
// cannot be a frame (a length over the limit, data that is not a CBOR map of
// this version) put it into a failed state with the reason.
class FrameReader {
  public:
    void Feed(const QByteArray& bytes);
    std::optional<QCborMap> Next();
    bool Failed() const { return !error_.isEmpty(); }
    const QString& Error() const { return error_; }

  private:
    void Parse();

    QByteArray buffer_;
    std::deque<QCborMap> frames_;
    QString error_;
};

}  // namespace ContextWire
