// Feeds the request reader arbitrary bytes in fragments: the first input byte
// chooses the fragment size, so every field boundary gets split somewhere.
#include <cstddef>
#include <cstdint>

#include "linkor/server/RequestReader.h"

// Drives one RequestReader as a connection would: it hands over a fragment, then drains the
// requests completed so far before feeding the next. The small limits let short inputs reach them,
// and a request with more parameters than allowed ends the run with a trap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // A first byte of 0 gives 1, 63 gives 64 and 64 gives 1 again, so no fragment is empty.
    const std::size_t chunk = 1 + data[0] % 64;
    ++data;
    --size;

    RequestReader::Limits limits;
    limits.maxMessageBytes = 4096;
    limits.maxParams = 8;
    limits.maxListEntries = 8;
    RequestReader reader(limits);
    std::size_t seen = 0;
    for (std::size_t offset = 0; offset < size; offset += chunk) {
        const std::size_t n = size - offset < chunk ? size - offset : chunk;
        reader.Feed(QByteArrayView(reinterpret_cast<const char*>(data + offset),
                                   static_cast<qsizetype>(n)));
        for (int guard = 0; guard < 4096; ++guard) {
            const RequestReader::Status status = reader.Next();
            // Broken ends only this drain: the outer loop goes on feeding, so the reader must also
            // withstand bytes after a broken message.
            if (status == RequestReader::Status::NeedMore ||
                status == RequestReader::Status::Broken) {
                break;
            }
            const WireRequest& request = reader.Request();
            seen += static_cast<std::size_t>(request.name.size()) + request.params.size();
            for (const RequestParam& param : request.params) {
                seen += static_cast<std::size_t>(param.value.size()) + param.entries.size();
            }
            if (request.params.size() > static_cast<std::size_t>(limits.maxParams)) {
                __builtin_trap();
            }
        }
    }
    // Keeps the optimiser from dropping the parse.
    return seen == SIZE_MAX ? 1 : 0;
}
