#include "linkor/server/ReplyFlush.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <algorithm>

#include "linkor/server/PlainClientSocket.h"

ReplyFlush::ReplyFlush(QObject* parent) : QObject(parent) {
    connect(QThread::currentThread()->eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock,
            this, &ReplyFlush::FlushAll);
}

void ReplyFlush::Queue(PlainClientSocket* socket) {
    queued_.push_back(socket);
}

void ReplyFlush::Forget(PlainClientSocket* socket) {
    queued_.erase(std::remove(queued_.begin(), queued_.end(), socket), queued_.end());
}

// A flushed connection may serve its next request at once and queue again:
// the loop ends when no socket waits, as each pass only serves bytes that
// have arrived. Sockets are deleted later, never during a pass; one closed
// meanwhile flushes nothing.
void ReplyFlush::FlushAll() {
    std::vector<PlainClientSocket*> flushing;
    while (!queued_.empty()) {
        flushing.swap(queued_);
        for (PlainClientSocket* socket : flushing) {
            socket->Flush();
        }
        flushing.clear();
    }
}
