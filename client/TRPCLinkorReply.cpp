/*
 * Keeps one call's state for its caller and passes abort and early deletion on to the queue, which
 * reports back through Progress and ends the call with Finish or Fail.
 */
#include "linkor/client/TRPCLinkorReply.h"

#include "linkor/client/AsyncCallQueue.h"

TRPCLinkorReply::TRPCLinkorReply(AsyncCallQueue& queue, const QString& procedure, QObject* parent)
    : QObject(parent), queue_(&queue), procedure_(procedure) {}

TRPCLinkorReply::~TRPCLinkorReply() {
    if (queue_ != nullptr && !finished_) {
        queue_->Forget(this);
    }
}

void TRPCLinkorReply::abort() {
    if (queue_ != nullptr && !finished_) {
        queue_->Abort(this);
    }
}

void TRPCLinkorReply::Finish(QStringList results, QString text) {
    // State is set before the signal goes out: a handler sees the call finished, and an abort from
    // it does nothing.
    finished_ = true;
    queue_ = nullptr;
    results_ = std::move(results);
    text_ = std::move(text);
    emit finished(results_, text_);
}

void TRPCLinkorReply::Fail(const QString& errorText, int code) {
    finished_ = true;
    queue_ = nullptr;
    errorText_ = errorText;
    errorCode_ = code;
    emit failed(errorText_, errorCode_);
}

void TRPCLinkorReply::Progress(qint64 bytesReceived) {
    bytesReceived_ = bytesReceived;
    emit progress(bytesReceived);
}
