#pragma once

#include <QObject>
#include <vector>

class PlainClientSocket;

// The replies of one worker's turn go out together, just before the worker
// waits again: the clients are then woken in one burst, and a client woken
// by its first reply finds the others there without another wake-up. The
// sockets hold the bytes meanwhile, counted as held.
class ReplyFlush : public QObject {
    Q_OBJECT
  public:
    // On the worker's thread: flushes before each wait of its event loop.
    explicit ReplyFlush(QObject* parent = nullptr);

    void Queue(PlainClientSocket* socket);
    void Forget(PlainClientSocket* socket);

  private:
    void FlushAll();

    std::vector<PlainClientSocket*> queued_;
};
