#include "linkor/wire/ReplyBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/wire/LineBlocks.h"
#include "linkor/wire/LineSplitter.h"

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

}  // namespace

// Hands out the strings of an earlier list, one per line, so that a line is
// written over an earlier one's storage instead of into a new allocation.
class ReplyBytes::LineMaker {
  public:
    LineMaker(const AnsiCodePage& codePage, QStringList* reusable)
        : codePage_(codePage), reusable_(reusable) {}
    QString Make(const char* bytes, qsizetype size) {
        QString line;
        if (reusable_ != nullptr && next_ < reusable_->size()) {
            line = std::move((*reusable_)[next_++]);
        }
        MakeOver(line, bytes, size);
        return line;
    }
    // The last call's array for `lines`, when `lines` has none of its own
    // and the caller has let go of it, and it is short: so that a short
    // reply makes no array. The lines are then made over its strings.
    bool LendShortArray(QStringList& lines, qsizetype count) {
        constexpr qsizetype MostLent = 64;
        if (reusable_ == nullptr || !lines.isEmpty() || !reusable_->isDetached() ||
            reusable_->capacity() < count || reusable_->capacity() > MostLent) {
            return false;
        }
        reusable_->resize(count);
        lines.swap(*reusable_);
        return true;
    }
    // The line, in the storage of `line` where nobody else holds it and it is
    // large enough.
    void MakeOver(QString& line, const char* bytes, qsizetype size) {
        if (line.isDetached() && line.capacity() >= size && size > 0) {
            line.resize(size);
            codePage_.DecodeInto(bytes, size, line.data());
            return;
        }
        line = codePage_.Decode(bytes, size);
    }

  private:
    const AnsiCodePage& codePage_;
    QStringList* reusable_;
    qsizetype next_ = 0;
};

namespace {

// One tail block kept on each thread for its next large reply, so that a
// reply of a few hundred kilobytes does not map and fault in fresh pages
// every time; one only, so that what stays alive beside a reply's lines
// while they are made is small.
thread_local QByteArray keptBlock;

}  // namespace

// What data decoded as it arrives has become. The splitter goes before the
// lines, so that its blocks are settled before the lines can go.
struct ReplyBytes::Arrival {
    explicit Arrival(const ArrivalDecoding& how)
        : codePage(*how.codePage),
          intoLines(how.intoLines),
          lines(Earlier(how.reusableLines)),
          splitter(codePage, lines, 0) {
        if (how.reusableText != nullptr && how.reusableText->isDetached()) {
            text.swap(*how.reusableText);
            text.resize(0);  // keeps the capacity
        }
    }
    static QStringList Earlier(QStringList* reusable) {
        QStringList earlier;
        if (reusable != nullptr) {
            TakeLinesToWriteOver(*reusable, earlier);
        }
        return earlier;
    }
    void Feed(QByteArrayView piece) {
        if (intoLines) {
            splitter.Feed(piece);
            return;
        }
        const qsizetype at = text.size();
        text.resize(at + piece.size());
        codePage.DecodeInto(piece.data(), piece.size(), text.data() + at);
    }

    const AnsiCodePage& codePage;
    const bool intoLines;
    QString text;
    QStringList lines;
    LineSplitter splitter;
};

void ReplyBytes::ArrivalDeleter::operator()(Arrival* arrival) const {
    delete arrival;
}

ReplyBytes::ReplyBytes(const ReplyBytes& other)
    : head_(other.head_),
      headBegin_(other.headBegin_),
      headSize_(other.headSize_),
      tail_(other.tail_),
      size_(other.size_),
      spaceBegin_(other.spaceBegin_),
      decoding_(other.decoding_),
      keptAsBytes_(other.keptAsBytes_),
      first_(other.first_) {
    Q_ASSERT(!other.arrival_);
}
ReplyBytes& ReplyBytes::operator=(const ReplyBytes& other) {
    if (this != &other) {
        *this = ReplyBytes(other);
    }
    return *this;
}

bool ReplyBytes::TookLineBlocks() const {
    return arrival_ && arrival_->intoLines && arrival_->splitter.TookBlocks();
}

void ReplyBytes::DecodeOnArrival(const ArrivalDecoding& how, char keptAsBytes) {
    Q_ASSERT(size_ == 0);
    decoding_ = &how;
    keptAsBytes_ = keptAsBytes;
}

void ReplyBytes::StartArrival() {
    std::unique_ptr<Arrival, ArrivalDeleter> arrival(new Arrival(*decoding_));
    for (qsizetype i = 0; i < BlockCount(); ++i) {
        arrival->Feed(Block(i));
    }
    const qsizetype size = size_;
    Clear();
    size_ = size;
    arrival_ = std::move(arrival);
}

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

bool ReplyBytes::SplitsNow(char first, bool more) const {
    return decoding_ && !arrival_ && first != keptAsBytes_ && (more || size_ != 0);
}

void ReplyBytes::Append(QByteArrayView bytes, bool more) {
    if (bytes.isEmpty()) {
        return;
    }
    if (SplitsNow(size_ == 0 ? bytes.front() : first_, more)) {
        if (size_ == 0) {
            first_ = bytes.front();
        }
        StartArrival();
    }
    if (arrival_) {
        arrival_->Feed(bytes);
        size_ += bytes.size();
        return;
    }
    if (size_ == 0) {
        first_ = bytes.front();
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
    if (decoding_) {
        return nullptr;  // the pieces go through Append, to be decoded as they come
    }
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

void ReplyBytes::Adopt(const QByteArray& block, qsizetype begin, qsizetype size, bool more) {
    Q_ASSERT(size_ == 0 && begin >= 0 && size >= 0 && begin + size <= block.size());
    if (size == 0) {
        return;
    }
    if (SplitsNow(block.at(begin), more)) {
        // Split where it lies: the block is not kept, so the next receive
        // can go into it again.
        Append(QByteArrayView(block.constData() + begin, size), more);
        return;
    }
    first_ = block.at(begin);
    head_ = block;
    headBegin_ = begin;
    headSize_ = size;
    size_ = size;
}

void ReplyBytes::ChopLast() {
    Q_ASSERT(!arrival_);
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
    arrival_.reset();
}

char ReplyBytes::First() const {
    return size_ == 0 ? '\0' : first_;
}

char ReplyBytes::Last() const {
    Q_ASSERT(!arrival_);
    return size_ == 0 ? '\0' : Block(BlockCount() - 1).back();
}

QByteArray ReplyBytes::Joined() const {
    Q_ASSERT(!arrival_);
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
    if (arrival_) {
        Q_ASSERT(!arrival_->intoLines);
        QString text = std::move(arrival_->text);
        Clear();
        return text;
    }
    QString text;
    if (size_ != 0) {
        TakeTextInto(text, codePage);
    }
    return text;
}

void ReplyBytes::TakeTextInto(QString& text, const AnsiCodePage& codePage) {
    if (arrival_) {
        text = TakeText(codePage);
        return;
    }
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
    const bool lent = maker.LendShortArray(lines, count);
    if (!lent) {
        lines.reserve(lines.size() + count);
    }
    const char* at = begin;
    for (int i = 0; i < count; ++i) {
        if (lent) {
            maker.MakeOver(lines[i], at, ends[i] - at);
        } else {
            lines.append(maker.Make(at, ends[i] - at));
        }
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
    if (arrival_) {
        Q_ASSERT(arrival_->intoLines);
        arrival_->splitter.Finish();
        if (lines.isEmpty()) {
            lines.swap(arrival_->lines);
        } else {
            lines.append(std::move(arrival_->lines));
        }
        Clear();
        return;
    }
    LineMaker maker(codePage, reusable);
    if (tail_.empty() && headSize_ < ShortBlock && TakeShortLines(lines, maker)) {
        return;
    }
    // The earlier lines are let go of first: their memory is what the new
    // lines take.
    if (reusable != nullptr) {
        ReleaseLines(*reusable);
        if (lines.isEmpty()) {
            lines.swap(*reusable);
        }
    }
    lines.reserve(lines.size() + CountLines());
    {
        LineSplitter splitter(codePage, lines, lines.size());
        for (qsizetype i = 0; i < BlockCount(); ++i) {
            splitter.Feed(Block(i));
            ReleaseBlock(i);  // the head stays to the end: it counts the blocks
        }
        splitter.Finish();
    }
    Clear();
}
