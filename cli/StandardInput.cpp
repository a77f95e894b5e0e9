/*
 * Reads standard input to its end in chunks, for the one parameter that may claim it.
 */
#include "linkor/cli/StandardInput.h"

#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>

#include "linkor/cli/CommandLine.h"
#include "linkor/cli/LinkorText.h"

namespace {

constexpr qsizetype MaxSize = 16 * 1024 * 1024;
constexpr qsizetype Chunk = 65536;

}  // namespace

QString ReadStandardInputOnce() {
    static bool taken = false;
    if (taken) {
        throw UsageError(LinkorText::tr(
            "Only one parameter can be @-: standard input is read whole by the first."));
    }
    // Set before reading, so a read that fails uses up the one chance as well.
    taken = true;
    QByteArray bytes;
    for (;;) {
        const qsizetype at = bytes.size();
        bytes.resize(at + Chunk);
        const ssize_t n = ::read(STDIN_FILENO, bytes.data() + at, Chunk);
        if (n < 0 && errno == EINTR) {
            // A signal interrupted the read: the room just added is dropped before trying again.
            bytes.resize(at);
            continue;
        }
        if (n < 0) {
            throw UsageError(LinkorText::tr("Cannot read standard input for @-: %1.")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Cut back to what arrived: 100 bytes shrink the buffer from 65536 to 100, and at the end
        // n is 0, which removes the whole chunk.
        bytes.resize(at + n);
        if (n == 0) {
            break;
        }
        if (bytes.size() > MaxSize) {
            throw UsageError(LinkorText::tr("Standard input for @- is larger than 16 MiB."));
        }
    }
    return QString::fromUtf8(bytes);
}
