/*
 * Records which component uses which socket, so that a component leaving a shared connection
 * learns whether others still need it. Add makes the table for its first entry, and Remove drops
 * it with its last.
 */
#include "linkor/client/SharedConnections.h"

#include <QString>
#include <map>
#include <memory>
#include <new>

#include "linkor/client/Trpcl.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/Wsockc.h"

namespace {

// Sorted by the socket number as decimal text, duplicates allowed.
using Table = std::multimap<QString, const TRPCLinkor*>;
std::unique_ptr<Table> table;

QString Key(int socket) {
    return QString::number(socket);
}

}  // namespace

namespace SharedConnections {

void Add(int socket, TRPCLinkor& component) {
    try {
        if (!table) {
            table = std::make_unique<Table>();
        }
        table->emplace(Key(socket), &component);
    } catch (const std::bad_alloc&) {
        component.Transport().NetError(QStringLiteral("store connection"),
                                       LinkorCode::ConnectionListFailed);
    }
}

bool Remove(const TRPCLinkor& component, int socket) {
    if (!table) {
        return false;
    }
    // The entry is found by component, whatever its socket; the socket argument serves the count
    // below alone.
    for (auto it = table->begin(); it != table->end(); ++it) {
        if (it->second == &component) {
            table->erase(it);
            break;
        }
    }
    // Counted after the erase, so the leaver is left out: with two components on socket 5, the
    // first to go gets true, the second false.
    const bool shared = table->count(Key(socket)) > 0;
    if (table->empty()) {
        table.reset();
    }
    return shared;
}

int UsersOf(int socket) {
    return table ? static_cast<int>(table->count(Key(socket))) : 0;
}

bool TableExists() {
    return table != nullptr;
}

}  // namespace SharedConnections
