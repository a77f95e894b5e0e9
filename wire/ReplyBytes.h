#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class AnsiCodePage;

// How a reply is decoded as its bytes arrive: into result lines or into one
// text, over the memory of the last call's where nobody else shares it.
struct ArrivalDecoding {
    const AnsiCodePage* codePage;
    bool intoLines;
    // The last call's lines, or null: they are let go of before the first
    // line is made, and their array takes the new lines.
    QStringList* reusableLines;
    // The last call's text, or null: its storage takes the new text.
    QString* reusableText;

    static ArrivalDecoding Lines(const AnsiCodePage& codePage, QStringList* reusable) {
        return {&codePage, true, reusable, nullptr};
    }
    static ArrivalDecoding Text(const AnsiCodePage& codePage, QString* reusable) {
        return {&codePage, false, nullptr, reusable};
    }
};

// The data bytes of a reply as they came in, kept in blocks: a large reply
// grows without copying what it already holds, and decoding releases each
// block as soon as its bytes are text.
class ReplyBytes {
  public:
    // Inline, as every call makes and moves its data a few times.
    ReplyBytes() = default;
    ~ReplyBytes() = default;
    // Only bytes are copied: not once lines are made.
    ReplyBytes(const ReplyBytes& other);
    ReplyBytes& operator=(const ReplyBytes& other);
    ReplyBytes(ReplyBytes&& other) noexcept = default;
    ReplyBytes& operator=(ReplyBytes&& other) noexcept = default;

    // From the first piece of data that more pieces follow on, the data is
    // decoded as each piece comes, into lines for TakeLinesInto or into the
    // text for TakeText, and only that is kept: no second copy of a long
    // reply's bytes, and each piece is decoded while it is fresh. Data whose
    // first byte is `keptAsBytes` stays bytes. Once decoding has begun, the
    // data gives no bytes, room (Space) or last byte, only its size, its
    // first byte and what it was decoded into. `how` is the caller's and
    // must stay while the data's pieces come.
    void DecodeOnArrival(const ArrivalDecoding& how, char keptAsBytes);

    // `more`: more pieces of this data follow.
    void Append(QByteArrayView bytes, bool more = false);
    // Takes `size` bytes of `block` from `begin` on as the first block without
    // copying them: the block is shared, not written to, and whoever fills it
    // next must check that it is no longer shared. Only into empty data.
    // Once lines are asked for and more pieces follow, the bytes are split
    // at once instead.
    void Adopt(const QByteArray& block, qsizetype begin, qsizetype size, bool more = false);
    // Room for `wanted` more bytes at the end of the last block, for a
    // receive to write into directly; null when the last block has less
    // room left (Append fills it). The bytes count once Commit says how many
    // were written. Only after a first block.
    char* Space(qsizetype wanted);
    // Takes the first `written` bytes of the room that Space gave.
    void Commit(qsizetype written);
    // Drops the last byte (the end byte of the reply); not once lines are made.
    void ChopLast();
    void Clear();

    qsizetype Size() const { return size_; }
    // Whether lines decoded on arrival took blocks of text (see LineBlocks).
    bool TookLineBlocks() const;
    bool IsEmpty() const { return size_ == 0; }
    char First() const;
    char Last() const;
    // All bytes in one array; no copy while they fit one block.
    QByteArray Joined() const;

    // The bytes decoded as one text; the blocks are released on the way.
    QString TakeText(const AnsiCodePage& codePage);
    // The same text written into `text`, over its own storage when nobody
    // else shares it and it has room, so that a caller who keeps one string
    // for short results allocates none per reply.
    void TakeTextInto(QString& text, const AnsiCodePage& codePage);
    // The bytes decoded as result lines: carriage return, line feed and the
    // two together end a line, and a break at the very end adds no empty line.
    // The list is sized by counting the breaks first; the blocks are released
    // on the way.
    QStringList TakeLines(const AnsiCodePage& codePage);
    // The same lines appended to `lines`, which grows once to hold them.
    void TakeLinesInto(QStringList& lines, const AnsiCodePage& codePage);
    // The same, writing the lines of a short reply over the strings of
    // `reusable` (an earlier list of lines, left empty or with whatever was
    // not needed) where their storage suffices. A long reply's lines share
    // blocks of text instead, and `reusable` is emptied first.
    void TakeLinesInto(QStringList& lines, const AnsiCodePage& codePage, QStringList& reusable);

  private:
    class LineMaker;
    struct Arrival;
    // Out of line, where an arrival is whole; the data's own life stays inline.
    struct ArrivalDeleter {
        void operator()(Arrival* arrival) const;
    };

    // Whether a piece makes the data start splitting into lines.
    bool SplitsNow(char first, bool more) const;
    // Splits what the data holds so far into lines, and lets go of its bytes.
    void StartArrival();

    void TakeLinesInto(QStringList& lines, const AnsiCodePage& codePage, QStringList* reusable);
    // The lines of a reply held in one short block, in one pass over it;
    // false, with nothing taken, when it has too many lines for that.
    bool TakeShortLines(QStringList& lines, LineMaker& maker);
    qsizetype CountLines() const;
    qsizetype BlockCount() const { return headSize_ == 0 ? 0 : 1 + qsizetype(tail_.size()); }
    QByteArrayView Block(qsizetype i) const {
        return i == 0 ? QByteArrayView(head_.constData() + headBegin_, headSize_)
                      : QByteArrayView(tail_[std::size_t(i - 1)]);
    }
    // Frees a block other than the first once its bytes are decoded.
    void ReleaseBlock(qsizetype i) {
        if (i > 0) {
            LetGo(tail_[std::size_t(i - 1)]);
        }
    }
    // A block for the tail: the one kept from an earlier reply, or a new one.
    static QByteArray NewBlock();
    // Frees a tail block, or keeps it for the next reply when none is kept.
    static void LetGo(QByteArray& block);

    // The first block is kept apart, so that a reply of one block (most of
    // them) needs no list of blocks; it may be part of a larger array shared
    // with the receiving end, and it never grows: later bytes go to the tail.
    QByteArray head_;
    qsizetype headBegin_ = 0;
    qsizetype headSize_ = 0;
    std::vector<QByteArray> tail_;
    qsizetype size_ = 0;
    // The size of the last block before the room that Space gave.
    qsizetype spaceBegin_ = 0;

    // What DecodeOnArrival asked for, and what was decoded so far.
    const ArrivalDecoding* decoding_ = nullptr;
    char keptAsBytes_ = 0;
    std::unique_ptr<Arrival, ArrivalDeleter> arrival_;
    char first_ = 0;
};
