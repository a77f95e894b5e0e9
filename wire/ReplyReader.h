#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "linkor/wire/ReplyBytes.h"

// Reads one reply from the bytes of successive receives: the security
// segment, the application segment (each behind a one-byte length), then data
// up to the end byte 4. The data ends only where a receive's last byte is 4;
// a 4 inside a receive stays in the data. It never touches a socket, so it can
// be fed plain byte strings.
class ReplyReader {
  public:
    // Replies larger than this are refused rather than buffered without end.
    static constexpr qsizetype DefaultDataLimit = qsizetype(256) * 1024 * 1024;

    enum class Status { NeedMore, Complete, TooLarge };

    explicit ReplyReader(qsizetype dataLimit = DefaultDataLimit) : dataLimit_(dataLimit) {}

    // Decodes the data as it arrives (see ReplyBytes), unless it begins
    // with `keptAsBytes`. Before the first Feed.
    void DecodeOnArrival(const ArrivalDecoding& how, char keptAsBytes) {
        data_.DecodeOnArrival(how, keptAsBytes);
    }

    // Feeds the bytes of one receive.
    Status Feed(QByteArrayView received);
    // Feeds the first `size` bytes of `block` as one receive; the data may
    // keep sharing the block instead of copying it (see ReplyBytes::Adopt).
    Status Feed(const QByteArray& block, qsizetype size);

    // Where the next receive of at most `wanted` bytes may write them
    // straight into the data; null until the data has its first block, and
    // where the data's last block has less room left.
    char* DataSpace(qsizetype wanted);
    // Feeds the `received` bytes written where DataSpace said, as one receive.
    Status FeedDataSpace(qsizetype received);

    Status CurrentStatus() const { return status_; }
    const QByteArray& SecuritySegment() const { return security_; }
    const QByteArray& ApplicationSegment() const { return application_; }
    // The data without its end byte, once complete.
    QByteArray Data() const { return data_.Joined(); }
    // Hands the data over without joining its blocks.
    ReplyBytes TakeData() { return std::move(data_); }

  private:
    enum class Stage { SecurityLength, Security, ApplicationLength, Application, Data };

    // Takes segment bytes from the front of `rest`; true once the segment is whole.
    bool TakeSegment(QByteArrayView& rest, QByteArray& segment);
    // Takes both segments at once when the receive holds them whole, as the
    // first receive of a reply mostly does.
    void TakeWholeSegments(QByteArrayView& rest);
    // Feed, with the array that holds `received` when the data may share it.
    Status Feed(QByteArrayView received, const QByteArray* block);

    Stage stage_ = Stage::SecurityLength;
    Status status_ = Status::NeedMore;
    int segmentLength_ = 0;
    qsizetype dataLimit_;
    QByteArray security_;
    QByteArray application_;
    ReplyBytes data_;
};
