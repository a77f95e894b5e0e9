#include "linkor/wire/ReplyBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "linkor/base/AnsiCodePage.h"

namespace {

// Small replies take one block of their own size; larger ones go into blocks
// of this size, each allocated once. Decoding frees each block once its lines
// are made, so the smaller the blocks, the less of the bytes is alive beside
// the lines.
constexpr qsizetype BlockSize = qsizetype(256) << 10;

// A reply in one block below this many bytes is split in one pass, byte by
// byte: the searches that go quickly through long blocks cost more than they
// save on a short one.
constexpr qsizetype ShortBlock = 128;

// The next line break in [from, end), or end. The positions of the next
// carriage return and line feed are kept between calls, so that each search
// runs over its bytes once.
class BreakFinder {
  public:
    BreakFinder(const char* from, const char* end)
        : end_(end), cr_(Next(from, '\r')), lf_(Next(from, '\n')) {}
    const char* Find(const char* from) {
        if (cr_ < from) {
            cr_ = Next(from, '\r');
        }
        if (lf_ < from) {
            lf_ = Next(from, '\n');
        }
        return std::min(cr_, lf_);
    }

  private:
    const char* Next(const char* from, char byte) const {
        const void* found = std::memchr(from, byte, static_cast<std::size_t>(end_ - from));
        return found != nullptr ? static_cast<const char*>(found) : end_;
    }
    const char* end_;
    const char* cr_;
    const char* lf_;
};

}  // namespace

// Hands out the strings of an earlier list, one per line, so that a line is
// written over an earlier one's storage instead of into a new allocation.
class ReplyBytes::LineMaker {
  public:
    LineMaker(const AnsiCodePage& codePage, QStringList* reusable)
        : codePage_(codePage), reusable_(reusable) {}
    QString Make(const char* bytes, qsizetype size) {
        if (reusable_ != nullptr && next_ < reusable_->size()) {
            QString line = std::move((*reusable_)[next_++]);
            if (line.isDetached() && line.capacity() >= size && size > 0) {
                line.resize(size);
                codePage_.DecodeInto(bytes, size, line.data());
                return line;
            }
        }
        return codePage_.Decode(bytes, size);
    }

  private:
    const AnsiCodePage& codePage_;
    QStringList* reusable_;
    qsizetype next_ = 0;
};

namespace {

// The lines of a long reply are written one after the other into blocks of
// text, each line followed by the zero that ends every string's text, so
// that a block is one allocation for many lines. A line holds a reference to
// its block as a copy of a string does: a line that shares its block is
// copied before it is written to, so no line ever sees another change, and
// a block goes with the last of its lines. A line kept alone keeps at most
// one block.
//
// The bytes are decoded a run of many lines at a time, as they lie: each
// line's break becomes its terminating zero (the line feed of a carriage
// return and line feed stays behind it, between two lines, unread).
class SharedLineBlocks {
  public:
    explicit SharedLineBlocks(const AnsiCodePage& codePage) : codePage_(codePage) {}
    // The bytes that follow come from another block of the reply.
    void NextInput(const char* inputEnd) {
        inputEnd_ = inputEnd;
        runBegin_ = runEnd_ = nullptr;
    }
    // The line of `size` bytes at `bytes`, which lie before the input's end.
    QString Make(const char* bytes, qsizetype size) {
        if (size == 0) {
            return QString();
        }
        if (size >= BlockChars) {
            return codePage_.Decode(bytes, size);
        }
        if (bytes < runBegin_ || bytes + size > runEnd_) {
            StartRun(bytes, size);
        }
        char16_t* const at = block_.data() + runOffset_ + (bytes - runBegin_);
        at[size] = u'\0';
        QStringPrivate line(block_);
        line.ptr = at;
        line.size = size;
        return QString(std::move(line));
    }

  private:
    // Small enough to come from the heap rather than mapped pages of its own.
    static constexpr qsizetype BlockChars = 8192;

    // Decodes as many bytes from `bytes` on as the block has room for, one
    // character kept free behind them for the last line's zero.
    void StartRun(const char* bytes, qsizetype size) {
        if (used_ + size + 1 > BlockChars) {
            auto [header, data] = QTypedArrayData<char16_t>::allocate(BlockChars);
            Q_CHECK_PTR(data);
            block_ = QStringPrivate(header, data, 0);
            used_ = 0;
        }
        const qsizetype run = std::min(BlockChars - used_ - 1, qsizetype(inputEnd_ - bytes));
        codePage_.DecodeInto(bytes, run, reinterpret_cast<QChar*>(block_.data() + used_));
        runBegin_ = bytes;
        runEnd_ = bytes + run;
        runOffset_ = used_;
        used_ += run + 1;
    }

    const AnsiCodePage& codePage_;
    QStringPrivate block_;
    qsizetype used_ = BlockChars;
    const char* inputEnd_ = nullptr;
    // The bytes decoded into the block from runOffset_ on.
    const char* runBegin_ = nullptr;
    const char* runEnd_ = nullptr;
    qsizetype runOffset_ = 0;
};

// One tail block kept on each thread for its next large reply, so that a
// reply of a few hundred kilobytes does not map and fault in fresh pages
// every time; one only, so that what stays alive beside a reply's lines
// while they are made is small.
thread_local QByteArray keptBlock;

}  // namespace

QByteArray ReplyBytes::NewBlock() {
    if (!keptBlock.isNull()) {
        return std::exchange(keptBlock, QByteArray());
    }
    QByteArray block;
    block.reserve(BlockSize);
    return block;
}

void ReplyBytes::LetGo(QByteArray& block) {
    if (keptBlock.isNull() && block.isDetached() && block.capacity() == BlockSize) {
        block.resize(0);  // keeps the capacity
        keptBlock = std::move(block);
    }
    block = QByteArray();
}

void ReplyBytes::Append(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    if (size_ == 0) {
        // The first piece is a block of its own size: most replies are one
        // receive.
        head_ = bytes.toByteArray();
        headBegin_ = 0;
        headSize_ = bytes.size();
        size_ = bytes.size();
        return;
    }
    while (!bytes.isEmpty()) {
        if (tail_.empty() || tail_.back().size() == tail_.back().capacity()) {
            tail_.push_back(NewBlock());
        }
        QByteArray& last = tail_.back();
        const qsizetype taken = std::min(bytes.size(), last.capacity() - last.size());
        last.append(bytes.first(taken));
        bytes = bytes.sliced(taken);
        size_ += taken;
    }
}

char* ReplyBytes::Space(qsizetype wanted) {
    Q_ASSERT(size_ > 0 && wanted <= BlockSize);
    if (tail_.empty() || tail_.back().size() == tail_.back().capacity()) {
        tail_.push_back(NewBlock());
    }
    QByteArray& last = tail_.back();
    if (last.capacity() - last.size() < wanted) {
        return nullptr;  // a receive of any size must stay whole
    }
    spaceBegin_ = last.size();
    last.resize(spaceBegin_ + wanted);  // the new bytes are left as they are
    return last.data() + spaceBegin_;
}

void ReplyBytes::Commit(qsizetype written) {
    QByteArray& last = tail_.back();
    Q_ASSERT(written >= 0 && spaceBegin_ + written <= last.size());
    last.resize(spaceBegin_ + written);
    size_ += written;
}

void ReplyBytes::Adopt(const QByteArray& block, qsizetype begin, qsizetype size) {
    Q_ASSERT(size_ == 0 && begin >= 0 && size >= 0 && begin + size <= block.size());
    if (size == 0) {
        return;
    }
    head_ = block;
    headBegin_ = begin;
    headSize_ = size;
    size_ = size;
}

void ReplyBytes::ChopLast() {
    if (size_ == 0) {
        return;
    }
    --size_;
    if (tail_.empty()) {
        --headSize_;
        if (headSize_ == 0) {
            head_ = QByteArray();
            headBegin_ = 0;
        }
        return;
    }
    tail_.back().chop(1);
    if (tail_.back().isEmpty()) {
        LetGo(tail_.back());
        tail_.pop_back();
    }
}

void ReplyBytes::Clear() {
    head_ = QByteArray();
    headBegin_ = 0;
    headSize_ = 0;
    for (QByteArray& block : tail_) {
        LetGo(block);
    }
    tail_.clear();
    size_ = 0;
}

char ReplyBytes::First() const {
    return size_ == 0 ? '\0' : Block(0).front();
}

char ReplyBytes::Last() const {
    return size_ == 0 ? '\0' : Block(BlockCount() - 1).back();
}

QByteArray ReplyBytes::Joined() const {
    if (tail_.empty() && headBegin_ == 0 && headSize_ == head_.size()) {
        return head_;
    }
    QByteArray joined;
    joined.reserve(size_);
    for (qsizetype i = 0; i < BlockCount(); ++i) {
        joined.append(Block(i));
    }
    return joined;
}

QString ReplyBytes::TakeText(const AnsiCodePage& codePage) {
    QString text;
    if (size_ != 0) {
        TakeTextInto(text, codePage);
    }
    return text;
}

void ReplyBytes::TakeTextInto(QString& text, const AnsiCodePage& codePage) {
    if (!text.isDetached() || text.capacity() < size_) {
        text = QString(size_, Qt::Uninitialized);
    } else if (text.size() != size_) {
        text.resize(size_);
    }
    QChar* at = text.data();
    for (qsizetype i = 0; i < BlockCount(); ++i) {
        const QByteArrayView block = Block(i);
        at = codePage.DecodeInto(block.data(), block.size(), at);
        ReleaseBlock(i);
    }
    Clear();
}

qsizetype ReplyBytes::CountLines() const {
    // Every carriage return and every line feed ends a line, except a line
    // feed right after a carriage return; so does the end, after a last line
    // without a break.
    qsizetype breaks = 0;
    bool afterCr = false;
    for (qsizetype i = 0; i < BlockCount(); ++i) {
        const QByteArrayView block = Block(i);
        const auto* const begin = reinterpret_cast<const unsigned char*>(block.data());
        const auto* const end = begin + block.size();
        breaks += *begin == '\r' || (*begin == '\n' && !afterCr) ? 1 : 0;
        // One pass, in runs short enough for byte-wide counters (at most 255)
        // and a multiple of the vector width, so that the compiler's loop of
        // whole-vector compares leaves no bytes to a loop of single ones.
        constexpr qsizetype Run = 240;
        for (const unsigned char* at = begin + 1; at < end;) {
            const qsizetype length = std::min(Run, qsizetype(end - at));
            unsigned char count = 0;
            for (qsizetype k = 0; k < length; ++k) {
                count += static_cast<unsigned char>((at[k] == '\r') |
                                                    ((at[k] == '\n') & (at[k - 1] != '\r')));
            }
            breaks += count;
            at += length;
        }
        afterCr = end[-1] == '\r';
    }
    const char last = size_ == 0 ? '\n' : Block(BlockCount() - 1).back();
    return breaks + (last != '\r' && last != '\n' ? 1 : 0);
}

bool ReplyBytes::TakeShortLines(QStringList& lines, LineMaker& maker) {
    // One pass finds where the lines end, to size the list before any is made.
    constexpr int MaxShortLines = 16;
    const char* ends[MaxShortLines];
    int count = 0;
    const QByteArrayView block = Block(0);
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    for (const char* at = begin; at != end; ++at) {
        if (static_cast<unsigned char>(*at) > '\r') {
            continue;  // most bytes: neither break is below it
        }
        if (*at == '\r' || (*at == '\n' && (at == begin || at[-1] != '\r'))) {
            if (count == MaxShortLines) {
                return false;
            }
            ends[count++] = at;
        }
    }
    const bool openLast = end[-1] != '\r' && end[-1] != '\n';
    if (openLast && count == MaxShortLines) {
        return false;
    }
    if (openLast) {
        ends[count++] = end;
    }
    lines.reserve(lines.size() + count);
    const char* at = begin;
    for (int i = 0; i < count; ++i) {
        lines.append(maker.Make(at, ends[i] - at));
        if (ends[i] == end) {
            break;  // the last line, without a break
        }
        at = ends[i] + 1;
        if (at != end && ends[i][0] == '\r' && *at == '\n') {
            ++at;
        }
    }
    Clear();
    return true;
}

QStringList ReplyBytes::TakeLines(const AnsiCodePage& codePage) {
    QStringList lines;
    TakeLinesInto(lines, codePage);
    return lines;
}

void ReplyBytes::TakeLinesInto(QStringList& lines, const AnsiCodePage& codePage) {
    TakeLinesInto(lines, codePage, nullptr);
}

void ReplyBytes::TakeLinesInto(QStringList& lines, const AnsiCodePage& codePage,
                               QStringList& reusable) {
    TakeLinesInto(lines, codePage, &reusable);
}

void ReplyBytes::TakeLinesInto(QStringList& lines, const AnsiCodePage& codePage,
                               QStringList* reusable) {
    if (size_ == 0) {
        return;
    }
    LineMaker maker(codePage, reusable);
    if (tail_.empty() && headSize_ < ShortBlock && TakeShortLines(lines, maker)) {
        return;
    }
    // The lines share blocks, so the earlier strings are no use to them:
    // freed first, their memory is what the blocks take.
    if (reusable != nullptr) {
        reusable->clear();
    }
    SharedLineBlocks blocks(codePage);
    lines.reserve(lines.size() + CountLines());
    QString pending;  // the start of a line that runs on into the next block
    bool skipLf = false;
    for (qsizetype i = 0; i < BlockCount(); ++i) {
        const QByteArrayView block = Block(i);
        const char* at = block.data();
        const char* const end = at + block.size();
        if (skipLf && *at == '\n') {
            ++at;
        }
        skipLf = false;
        BreakFinder finder(at, end);
        blocks.NextInput(end);
        while (at != end) {
            const char* const lineEnd = finder.Find(at);
            if (lineEnd == end) {
                if (pending.isEmpty() && i + 1 == BlockCount()) {
                    lines.append(blocks.Make(at, end - at));
                } else {
                    pending += codePage.Decode(at, end - at);
                }
                break;
            }
            if (pending.isEmpty()) {
                lines.append(blocks.Make(at, lineEnd - at));
            } else {
                lines.append(pending + codePage.Decode(at, lineEnd - at));
                pending.clear();
            }
            at = lineEnd + 1;
            if (*lineEnd == '\r') {
                if (at == end) {
                    skipLf = true;
                } else if (*at == '\n') {
                    ++at;
                }
            }
        }
        ReleaseBlock(i);  // the head stays to the end: it counts the blocks
    }
    if (!pending.isEmpty()) {
        lines.append(pending);
    }
    Clear();
}
