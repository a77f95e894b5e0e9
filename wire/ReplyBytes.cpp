#include "linkor/wire/ReplyBytes.h"

#include <algorithm>
#include <cstring>

#include "linkor/wire/AnsiCodePage.h"

namespace {

// Small replies take one block of their own size; larger ones go into blocks
// of this size, each allocated once.
constexpr qsizetype BlockSize = qsizetype(1) << 20;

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

void ReplyBytes::Append(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    if (size_ == 0) {
        // The first piece is a block of its own size: most replies are one
        // receive.
        head_ = bytes.toByteArray();
        size_ = bytes.size();
        return;
    }
    while (!bytes.isEmpty()) {
        QByteArray* last = &Block(BlockCount() - 1);
        if (last->size() == last->capacity()) {
            tail_.emplace_back();
            last = &tail_.back();
            last->reserve(BlockSize);
        }
        const qsizetype taken = std::min(bytes.size(), last->capacity() - last->size());
        last->append(bytes.first(taken));
        bytes = bytes.sliced(taken);
        size_ += taken;
    }
}

void ReplyBytes::ChopLast() {
    if (size_ == 0) {
        return;
    }
    Block(BlockCount() - 1).chop(1);
    --size_;
    if (!tail_.empty() && tail_.back().isEmpty()) {
        tail_.pop_back();
    }
}

void ReplyBytes::Clear() {
    head_ = QByteArray();
    tail_.clear();
    size_ = 0;
}

char ReplyBytes::First() const {
    return size_ == 0 ? '\0' : head_.front();
}

QByteArray ReplyBytes::Joined() const {
    if (tail_.empty()) {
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
    if (size_ == 0) {
        return QString();
    }
    QString text(size_, Qt::Uninitialized);
    QChar* at = text.data();
    for (qsizetype i = 0; i < BlockCount(); ++i) {
        QByteArray& block = Block(i);
        at = codePage.DecodeInto(block.constData(), block.size(), at);
        if (i > 0) {
            block = QByteArray();
        }
    }
    Clear();
    return text;
}

qsizetype ReplyBytes::CountLines() const {
    // Every carriage return and every line feed ends a line, except a line
    // feed right after a carriage return; so does the end, after a last line
    // without a break.
    qsizetype breaks = 0;
    bool afterCr = false;
    for (qsizetype i = 0; i < BlockCount(); ++i) {
        const QByteArray& block = Block(i);
        const char* const begin = block.constData();
        const char* const end = begin + block.size();
        breaks += std::count(begin, end, '\r') + std::count(begin, end, '\n');
        if (afterCr && *begin == '\n') {
            --breaks;
        }
        for (const char* cr = begin;
             (cr = static_cast<const char*>(
                  std::memchr(cr, '\r', static_cast<std::size_t>(end - cr)))) != nullptr;
             ++cr) {
            if (cr + 1 != end && cr[1] == '\n') {
                --breaks;
            }
        }
        afterCr = end[-1] == '\r';
    }
    const char last = size_ == 0 ? '\n' : Block(BlockCount() - 1).back();
    return breaks + (last != '\r' && last != '\n' ? 1 : 0);
}

QStringList ReplyBytes::TakeLines(const AnsiCodePage& codePage) {
    QStringList lines;
    TakeLinesInto(lines, codePage);
    return lines;
}

void ReplyBytes::TakeLinesInto(QStringList& lines, const AnsiCodePage& codePage) {
    if (size_ == 0) {
        return;
    }
    lines.reserve(lines.size() + CountLines());
    QString pending;  // the start of a line that runs on into the next block
    bool skipLf = false;
    for (qsizetype i = 0; i < BlockCount(); ++i) {
        QByteArray& block = Block(i);
        const char* at = block.constData();
        const char* const end = at + block.size();
        if (skipLf && *at == '\n') {
            ++at;
        }
        skipLf = false;
        BreakFinder finder(at, end);
        while (at != end) {
            const char* const lineEnd = finder.Find(at);
            if (lineEnd == end) {
                pending += codePage.Decode(at, end - at);
                break;
            }
            if (pending.isEmpty()) {
                lines.append(codePage.Decode(at, lineEnd - at));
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
        if (i > 0) {
            block = QByteArray();  // the head stays to the end: it counts the blocks
        }
    }
    if (!pending.isEmpty()) {
        lines.append(pending);
    }
    Clear();
}
