// Feeds arbitrary bytes as the server's side of a conversation: once to the
// reply reader in receives of a size the first byte chooses, and once to the
// session's NetCall through a socket pair. The same bytes as reply data,
// decoded as their pieces arrive (into lines, over the last input's lines,
// or into one text), must give what decoding them whole gives, and lines
// held from the last input must not change.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include <QStringList>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ReplyBytes.h"
#include "linkor/wire/ReplyReader.h"
#include "linkor/wire/Wsockc.h"

namespace {

volatile std::size_t sink = 0;

void FeedReader(const std::uint8_t* data, std::size_t size) {
    const std::size_t chunk = size > 0 ? (data[0] % 16) + 1 : 1;
    ReplyReader reader(4096);
    const char* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 1; at < size; at += chunk) {
        const std::size_t length = at + chunk <= size ? chunk : size - at;
        reader.Feed(QByteArrayView(bytes + at, static_cast<qsizetype>(length)));
    }
    sink = sink + reader.Data().size() + reader.SecuritySegment().size() +
           reader.ApplicationSegment().size() + static_cast<std::size_t>(reader.CurrentStatus());
}

ReplyBytes Whole(QByteArrayView bytes) {
    ReplyBytes data;
    data.Append(bytes);
    return data;
}

// The first piece taken over as a receive block, as the transport does.
ReplyBytes Arrived(QByteArrayView bytes, qsizetype first, qsizetype rest,
                   const ArrivalDecoding& how) {
    ReplyBytes data;
    data.DecodeOnArrival(how, '\x18');
    const QByteArray block = bytes.first(std::min(first, bytes.size())).toByteArray();
    data.Adopt(block, 0, block.size(), block.size() < bytes.size());
    for (qsizetype at = block.size(); at < bytes.size(); at += rest) {
        const qsizetype taken = std::min(rest, bytes.size() - at);
        data.Append(bytes.sliced(at, taken), at + taken < bytes.size());
    }
    return data;
}

void FeedArrival(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return;
    }
    // Lines kept from the last input: written over when nobody holds them,
    // and never changed while someone does.
    static QStringList reusable;
    static QStringList held;
    static QStringList heldAsMade;
    const AnsiCodePage& page = AnsiCodePage::Active();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 2, qsizetype(size) - 2);
    const qsizetype first = data[0] % 64 + 1;
    const qsizetype rest = data[1] % 64 + 1;
    if (data[0] & 0x80) {
        const QString expected = Whole(bytes).TakeText(page);
        QString reusedText;
        if (Arrived(bytes, first, rest, ArrivalDecoding::Text(page, &reusedText)).TakeText(page) !=
            expected) {
            __builtin_trap();
        }
        return;
    }
    const QStringList expected = Whole(bytes).TakeLines(page);
    QStringList lines;
    ReplyBytes arrived = Arrived(bytes, first, rest, ArrivalDecoding::Lines(page, &reusable));
    arrived.TakeLinesInto(lines, page);
    if (lines != expected || held != heldAsMade) {
        __builtin_trap();
    }
    if (data[1] & 0x80) {
        held = lines;
        heldAsMade = expected;
    }
    reusable = std::move(lines);
}

void FeedSession(const std::uint8_t* data, std::size_t size) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return;
    }
    const ssize_t written = write(pair[1], data, size);
    shutdown(pair[1], SHUT_WR);
    if (written == static_cast<ssize_t>(size)) {
        TZQRWinsock session;
        CallTiming::CallTimeLimit = 1;
        try {
            sink = sink + session.NetCall(pair[0], BuildByeCommand()).size();
        } catch (const ELinkorError& error) {
            sink = sink + static_cast<std::size_t>(error.Code());
        }
    }
    close(pair[0]);
    close(pair[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FeedReader(data, size);
    FeedArrival(data, size);
    FeedSession(data, size);
    return 0;
}
