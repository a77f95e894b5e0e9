#include "wire/ReplyBytes.h"

#include <algorithm>
#include <cstring>

#include "wire/AnsiCodePage.h"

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
    while (!bytes.isEmpty()) {
        if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
            // The first piece gets a block of its own size: most replies are
            // one receive.
            const qsizetype capacity = blocks_.empty() ? bytes.size() : BlockSize;
            blocks_.emplace_back();
            blocks_.back().reserve(capacity);
        }
        QByteArray& block = blocks_.back();
        const qsizetype taken = std::min(bytes.size(), block.capacity() - block.size());
        block.append(bytes.first(taken));
        bytes = bytes.sliced(taken);
        size_ += taken;
    }
}

void ReplyBytes::ChopLast() {
    if (size_ == 0) {
        return;
    }
    blocks_.back().chop(1);
    --size_;
    if (blocks_.back().isEmpty()) {
        blocks_.pop_back();
    }
}

void ReplyBytes::Clear() {
    blocks_.clear();
    size_ = 0;
}

char ReplyBytes::First() const {
    return blocks_.empty() ? '\0' : blocks_.front().front();
}

QByteArray ReplyBytes::Joined() const {
    if (blocks_.size() == 1) {
        return blocks_.front();
    }
    QByteArray joined;
    joined.reserve(size_);
    for (const QByteArray& block : blocks_) {
        joined.append(block);
    }
    return joined;
}

QString ReplyBytes::TakeText(const AnsiCodePage& codePage) {
    QString text(size_, Qt::Uninitialized);
    QChar* at = text.data();
    for (QByteArray& block : blocks_) {
        at = codePage.DecodeInto(block.constData(), block.size(), at);
        block = QByteArray();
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
    for (const QByteArray& block : blocks_) {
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
    const char last = blocks_.empty() ? '\n' : blocks_.back().back();
    return breaks + (last != '\r' && last != '\n' ? 1 : 0);
}

QStringList ReplyBytes::TakeLines(const AnsiCodePage& codePage) {
    QStringList lines;
    if (size_ == 0) {
        return lines;
    }
    lines.reserve(CountLines());
    QString pending;  // the start of a line that runs on into the next block
    bool skipLf = false;
    for (QByteArray& block : blocks_) {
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
        block = QByteArray();
    }
    if (!pending.isEmpty()) {
        lines.append(pending);
    }
    Clear();
    return lines;
}
