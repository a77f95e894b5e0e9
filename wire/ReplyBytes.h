#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

class AnsiCodePage;

// The data bytes of a reply as they came in, kept in blocks: a large reply
// grows without copying what it already holds, and decoding releases each
// block as soon as its bytes are text.
class ReplyBytes {
  public:
    void Append(QByteArrayView bytes);
    // Drops the last byte (the end byte of the reply).
    void ChopLast();
    void Clear();

    qsizetype Size() const { return size_; }
    bool IsEmpty() const { return size_ == 0; }
    char First() const;
    // All bytes in one array; no copy while they fit one block.
    QByteArray Joined() const;

    // The bytes decoded as one text; the blocks are released on the way.
    QString TakeText(const AnsiCodePage& codePage);
    // The bytes decoded as result lines: carriage return, line feed and the
    // two together end a line, and a break at the very end adds no empty line.
    // The list is sized by counting the breaks first; the blocks are released
    // on the way.
    QStringList TakeLines(const AnsiCodePage& codePage);
    // The same lines appended to `lines`, which grows once to hold them.
    void TakeLinesInto(QStringList& lines, const AnsiCodePage& codePage);

  private:
    qsizetype CountLines() const;
    qsizetype BlockCount() const { return head_.isEmpty() ? 0 : 1 + qsizetype(tail_.size()); }
    QByteArray& Block(qsizetype i) { return i == 0 ? head_ : tail_[std::size_t(i - 1)]; }
    const QByteArray& Block(qsizetype i) const {
        return i == 0 ? head_ : tail_[std::size_t(i - 1)];
    }

    // The first block is kept apart, so that a reply of one block (most of
    // them) needs no list of blocks.
    QByteArray head_;
    std::vector<QByteArray> tail_;
    qsizetype size_ = 0;
};
