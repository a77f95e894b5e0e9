#include "linkor/client/HandedReply.h"

#include <optional>

#include "linkor/wire/ELinkorError.h"

namespace HandedReply {

namespace {

// One at most: the event loop hands a reply over right before the call that
// takes it, on the one thread that runs the sign-on.
struct Handed {
    const TZQRWinsock* session = nullptr;
    ReplyBytes data;
    QString security;
    std::optional<ELinkorError> failure;
};

std::optional<Handed>& Slot() {
    static std::optional<Handed> slot;
    return slot;
}

}  // namespace

void Hand(const TZQRWinsock& session, ReplyBytes data, const QString& security) {
    Slot() = Handed{&session, std::move(data), security, std::nullopt};
}

void HandFailure(const TZQRWinsock& session, const ELinkorError& error) {
    Slot() = Handed{&session, ReplyBytes(), QString(), error};
}

void Forget() {
    Slot().reset();
}

bool Take(const TZQRWinsock& session, ReplyBytes& data, QString& security) {
    std::optional<Handed>& slot = Slot();
    if (!slot || slot->session != &session) {
        return false;
    }
    Handed handed = std::move(*slot);
    slot.reset();
    if (handed.failure) {
        throw *handed.failure;
    }
    data = std::move(handed.data);
    security = handed.security;
    return true;
}

}  // namespace HandedReply
