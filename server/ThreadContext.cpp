/*
 * Keeps a non-owning store pointer and anchor pointer per thread: what Set stores is seen on that
 * thread alone, and both start out null.
 */
#include "linkor/server/ThreadContext.h"

#include <QCoreApplication>

namespace {
thread_local Store* currentStore = nullptr;
thread_local QObject* currentAnchor = nullptr;
}  // namespace

namespace ThreadContext {

void Set(Store* store, QObject* anchor) {
    currentStore = store;
    currentAnchor = anchor;
}

Store* CurrentStore() {
    return currentStore;
}

QObject* Anchor() {
    return currentAnchor != nullptr ? currentAnchor : QCoreApplication::instance();
}

}  // namespace ThreadContext
