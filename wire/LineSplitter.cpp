#include "linkor/wire/LineSplitter.h"

#include <algorithm>
#include <cstring>

namespace {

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

void LineSplitter::Feed(QByteArrayView piece) {
    const char* at = piece.data();
    const char* const end = at + piece.size();
    if (at == end) {
        return;
    }
    if (skipLf_ && *at == '\n') {
        ++at;
    }
    skipLf_ = false;
    BreakFinder finder(at, end);
    blocks_.NextInput(end);
    while (at != end) {
        const char* const lineEnd = finder.Find(at);
        if (lineEnd == end) {
            carried_.append(at, end - at);
            return;
        }
        if (carried_.isEmpty()) {
            blocks_.Append(lines_, at, lineEnd - at);
        } else {
            carried_.append(at, lineEnd - at);
            blocks_.NextInput(carried_.constEnd());
            blocks_.Append(lines_, carried_.constData(), carried_.size());
            carried_.resize(0);
            blocks_.NextInput(end);
        }
        at = lineEnd + 1;
        if (*lineEnd == '\r') {
            if (at == end) {
                skipLf_ = true;
            } else if (*at == '\n') {
                ++at;
            }
        }
    }
}

void LineSplitter::Finish() {
    if (!carried_.isEmpty()) {
        blocks_.NextInput(carried_.constEnd());
        blocks_.Append(lines_, carried_.constData(), carried_.size());
        carried_ = QByteArray();
    }
}
