// Feeds the shared-context wire arbitrary bytes in fragments (the first byte
// chooses their size) and plays each message it yields against the context's
// rules, as the manager does: nothing may crash, and the context may only
// ever hold items within their bounds.
#include <cstddef>
#include <cstdint>

#include "linkor/context/ContextManagerCore.h"
#include "linkor/context/ContextWire.h"

using namespace ContextWire;

namespace {

void Play(ContextManagerCore& core, ContextManagerCore::ParticipantId& id,
          const QCborMap& message) {
    const QString op = message.value(QStringLiteral("op")).toString();
    try {
        if (op == Op::Join) {
            const auto label =
                TextField(message, QStringLiteral("label"), ContextLimits::MaxLabelLength);
            const auto passcode =
                TextField(message, QStringLiteral("passcode"), ContextLimits::MaxPasscodeLength);
            if (label && passcode && id == 0) {
                id = core.Join(*label, *passcode);
            }
        } else if (op == Op::Start) {
            core.StartChange(id);
        } else if (op == Op::End) {
            if (const auto items = ItemsFromCbor(message.value(QStringLiteral("items")))) {
                core.EndChange(id, message.value(QStringLiteral("commit")).toBool(), *items);
            }
        }
    } catch (const EContextorError&) {
        // A refusal, as the participant would be told.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = 1 + data[0] % 64;
    ++data;
    --size;

    ContextManagerCore core{PasscodeTrust()};
    ContextManagerCore::ParticipantId id = 0;
    FrameReader reader;
    std::size_t seen = 0;
    for (std::size_t offset = 0; offset < size && !reader.Failed(); offset += chunk) {
        const std::size_t n = size - offset < chunk ? size - offset : chunk;
        reader.Feed(
            QByteArray(reinterpret_cast<const char*>(data + offset), static_cast<qsizetype>(n)));
        while (const std::optional<QCborMap> message = reader.Next()) {
            seen += static_cast<std::size_t>(message->size());
            Play(core, id, *message);
        }
    }
    const IContextItemCollection& current = core.Current();
    if (current.Count() > ContextLimits::MaxItems) {
        __builtin_trap();
    }
    for (const IContextItem& item : current.Items()) {
        if (item.Name().isEmpty() || item.Value().size() > ContextLimits::MaxValueLength) {
            __builtin_trap();
        }
        seen += static_cast<std::size_t>(item.Value().size());
    }
    volatile std::size_t sink = seen;
    (void)sink;
    return 0;
}
