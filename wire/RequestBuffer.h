#pragma once

#include <QByteArray>

// The storage that a connection composes its call messages into, kept from
// one call to the next: a long message then goes into pages that are already
// mapped and not into fresh ones on every call.
//
// What it keeps is bounded by what the calls need. Up to AlwaysKeptBytes of
// capacity always stays. A larger one stays while the messages need at least
// a quarter of it: after ReleaseAfter messages in a row that needed less, the
// next one is composed into storage of its own size. Storage beyond
// MaxKeptBytes is never reused. So between calls it holds the last message,
// and the storage reused by the next call is at most max(AlwaysKeptBytes,
// 4 x the largest of the last ReleaseAfter messages) and at most MaxKeptBytes.
class RequestBuffer {
  public:
    static constexpr qsizetype AlwaysKeptBytes = 64 * 1024;
    static constexpr qsizetype MaxKeptBytes = qsizetype(128) * 1024 * 1024;
    static constexpr int ReleaseAfter = 8;

    // The buffer for the next message, after the last one's size has been
    // weighed against what it keeps.
    QByteArray& ForNextMessage();
    // Lets go of the storage, as when the connection ends.
    void Release();
    qsizetype KeptCapacity() const { return message_.capacity(); }

  private:
    QByteArray message_;
    // Messages in a row that needed less than a quarter of the capacity.
    int smallerMessages_ = 0;
};
