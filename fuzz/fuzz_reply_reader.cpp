// Feeds arbitrary bytes as the server's side of a conversation: once to the
// reply reader in receives of a size the first byte chooses, and once to the
// session's NetCall through a socket pair.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/MessageEncoding.h"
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
    FeedSession(data, size);
    return 0;
}
