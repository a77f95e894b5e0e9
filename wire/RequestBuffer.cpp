#include "linkor/wire/RequestBuffer.h"

QByteArray& RequestBuffer::ForNextMessage() {
    const qsizetype capacity = message_.capacity();
    if (capacity <= AlwaysKeptBytes) {
        smallerMessages_ = 0;
        return message_;
    }
    // The buffer still holds the last message, at its own size.
    if (capacity > MaxKeptBytes) {
        Release();
    } else if (message_.size() >= capacity / 4) {
        smallerMessages_ = 0;
    } else if (++smallerMessages_ >= ReleaseAfter) {
        Release();
    }
    return message_;
}

void RequestBuffer::Release() {
    message_ = QByteArray();
    smallerMessages_ = 0;
}
