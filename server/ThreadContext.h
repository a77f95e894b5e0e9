#pragma once

class QObject;
class Store;

// What the thread a connection runs on holds for the code running there:
// its own connection to the database, and an object living as long as the
// thread's event loop that work for the thread can be posted to. Unset on
// threads that hold none (start-up, the hashing pool).
namespace ThreadContext {

void Set(Store* store, QObject* anchor);
Store* CurrentStore();
// The current thread's anchor, or the application on a thread without one.
QObject* Anchor();

}  // namespace ThreadContext
