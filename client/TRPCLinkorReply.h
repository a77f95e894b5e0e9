#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "linkor/base/Export.h"

class AsyncCallQueue;

// One call started with TRPCLinkor::asyncCall: it waits its turn, goes out,
// and ends with finished or failed, once, from the event loop. The component
// owns it until the caller deletes it (deleteLater from a handler); deleting
// it while it runs aborts the call.
class LINKOR_EXPORT TRPCLinkorReply : public QObject {
    Q_OBJECT

  public:
    ~TRPCLinkorReply() override;

    const QString& RemoteProcedure() const { return procedure_; }
    bool isFinished() const { return finished_; }
    // The result lines and the whole text, after finished.
    const QStringList& Results() const { return results_; }
    const QString& Text() const { return text_; }
    // The failure's text and code, after failed.
    const QString& ErrorText() const { return errorText_; }
    int ErrorCode() const { return errorCode_; }
    qint64 BytesReceived() const { return bytesReceived_; }

    // Ends the call at once with failed (code 10004). A call that was still
    // waiting its turn never goes out; one whose reply was on its way leaves
    // the connection closed, and the next call connects again.
    void abort();

  signals:
    void finished(const QStringList& results, const QString& text);
    void failed(const QString& errorText, int code);
    // The bytes of a reply received so far, while a reply takes more than
    // one turn of the event loop to arrive.
    void progress(qint64 bytesReceived);

  private:
    friend class AsyncCallQueue;

    TRPCLinkorReply(AsyncCallQueue& queue, const QString& procedure, QObject* parent);
    void Finish(QStringList results, QString text);
    void Fail(const QString& errorText, int code);
    void Progress(qint64 bytesReceived);
    void Detach() { queue_ = nullptr; }

    AsyncCallQueue* queue_;
    QString procedure_;
    bool finished_ = false;
    QStringList results_;
    QString text_;
    QString errorText_;
    int errorCode_ = 0;
    qint64 bytesReceived_ = 0;
};
