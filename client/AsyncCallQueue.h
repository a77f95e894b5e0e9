#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "linkor/base/Params.h"
#include "linkor/client/TRPCLinkorReply.h"

class AsyncConnect;
class AsyncExchange;
class EventLoopCalls;
class ELinkorError;
class ReplyBytes;
class TRPCLinkor;

// The calls of one component that run through the event loop, one at a
// time and in the order they were started, since a connection carries one
// request at a time. The keep-alive pulse takes its turn among them.
class AsyncCallQueue {
  public:
    explicit AsyncCallQueue(TRPCLinkor& component);
    ~AsyncCallQueue();
    AsyncCallQueue(const AsyncCallQueue&) = delete;
    AsyncCallQueue& operator=(const AsyncCallQueue&) = delete;

    // Takes the component's procedure, version and parameters as they are now.
    TRPCLinkorReply* Enqueue(std::chrono::milliseconds limit);
    // A connect without a call, in its turn.
    TRPCLinkorReply* EnqueueConnect();
    // A pulse after the calls waiting now; one at most waits at a time.
    void EnqueuePulse();

    bool Busy() const { return running_.has_value() || !waiting_.empty(); }
    int Waiting() const { return int(waiting_.size()); }
    // A request is out and its reply not read whole: no other may go out.
    bool OnTheWire() const;

    void Abort(TRPCLinkorReply* reply);
    // The reply is being deleted: its call ends without a word.
    void Forget(TRPCLinkorReply* reply);

  private:
    struct Item {
        // Null for the pulse, and once the caller has deleted the reply
        // (Forget clears it).
        TRPCLinkorReply* reply = nullptr;
        QString procedure;
        QString version;
        std::unique_ptr<TParams> params;
        std::chrono::milliseconds limit{0};
        bool pulse = false;
        bool connectOnly = false;
    };

    // Nothing runs, waits or is being connected, and the connection is
    // open: a new call needs no turn of the queue.
    bool GoesOutAtOnce() const;
    void RunNextLater();
    void RunNext();
    // Sends the running call's request.
    void SendRunning();
    // Opens the session through the event loop; the sign-on follows.
    void StartConnect(const QString& address, int port);
    void Connected(int socket);
    void SignOnEnded(const std::exception_ptr& failure);
    // Ends the sign-on between two of its calls, closing the new connection.
    void EndSignOn();
    void ConnectFailed(const ELinkorError& error);
    // Gives up the connect in progress, closing what it had opened.
    void EndConnect();
    // Gives up the connect or the sign-on between its calls when they are the
    // reply's; false when the reply's call is not there.
    bool GiveUpSessionOf(TRPCLinkorReply* reply);
    // Every connect ends here, by whichever road it went: the call goes out,
    // or fails once with what the connect raised (null: nothing).
    void ConnectEnded(const std::exception_ptr& failure);
    // One exchange per connection, made when the first call goes out on it.
    void MakeExchange();
    void DropExchange();
    void Done(ReplyBytes data);
    void Failed(const ELinkorError& error);
    // What a finished call leaves behind, as a blocking call would.
    void Finish(Item item, ReplyBytes data, const std::optional<ELinkorError>& failure);
    void FireOnRPCCall(const Item& item, const QString& text);
    void EndCurrent(TRPCLinkorReply* reply, bool tell);
    void FailWaiting(Item& item, bool tell);
    // Parameters for a new call: those of the last finished one, emptied,
    // when there are some, so that a call allocates none.
    std::unique_ptr<TParams> NewParams();
    void KeepParams(std::unique_ptr<TParams> params);

    TRPCLinkor& component_;
    std::deque<Item> waiting_;
    std::optional<Item> running_;
    std::unique_ptr<TParams> spareParams_;
    QMetaObject::Connection disconnected_;
    std::unique_ptr<AsyncConnect> connector_;
    std::unique_ptr<EventLoopCalls> signOn_;
    std::unique_ptr<AsyncExchange> exchange_;
    bool starting_ = false;
    bool waitingForSignOn_ = false;
    bool abortAfterConnect_ = false;
    bool nextPosted_ = false;
    // Set while the queue lives; posted steps check it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
