#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "linkor/server/WireRequest.h"

// Reads requests from the bytes of successive receives. It never touches a
// socket: it is fed bytes and asked for the next whole request, so it can be
// tested and fuzzed on plain byte strings. Every field is taken whole or not
// at all, so a request that arrives in fragments is parsed once, not again
// from its start on every receive.
class RequestReader {
  public:
    struct Limits {
        qsizetype maxMessageBytes = qsizetype(1) << 20;
        int maxParams = 64;
        int maxListEntries = 1024;
        int maxNameLength = 64;
        int maxVersionLength = 32;
    };

    enum class Status {
        NeedMore,  // no whole request yet
        Complete,  // Request() holds the next request
        Refused,   // a whole request that broke a limit; Reason() says which
        Broken,    // the bytes cannot be framed; the connection cannot go on
    };

    RequestReader() = default;
    explicit RequestReader(const Limits& limits) : limits_(limits) {}

    void Feed(QByteArrayView bytes);

    // Parses on from where the last call stopped.
    Status Next();

    const WireRequest& Request() const { return request_; }
    const QString& Reason() const { return reason_; }

    // Bytes fed but not yet taken by a whole request.
    qsizetype Pending() const { return buffer_.size() - start_; }

  private:
    enum class Stage {
        Magic,
        Header,
        Version,
        Name,
        AfterName,
        EntryType,
        Value,
        EntryEnd,
        EmptyEnd,
        ListSubscript,
        ListAfterSubscript,
        ListValue,
        ListNext,
        Done,
    };
    enum class Step { Advanced, NeedMore, Broken };

    Step StepOnce();
    Step TakeMagic();
    Step TakeHeader();
    Step TakeShortText(QString& text, int maxLength, const char* what);
    Step TakeAfterName();
    Step TakeEntryType();
    Step TakeLongText(QString& text);
    Step TakeMarker(char expected, Stage next, const char* what);
    Step TakeListAfterSubscript();
    Step TakeListNext();

    Step Break(const QString& reason);
    void OverLimit(const QString& reason);
    void BeginParam(TParamType type);
    void BeginEntry();
    RequestParam* CurrentParam();
    qsizetype Available() const { return buffer_.size() - pos_; }
    Status Finish();

    Limits limits_;
    QByteArray buffer_;
    qsizetype start_ = 0;  // where the request being read begins
    qsizetype pos_ = 0;    // the next byte to read
    Stage stage_ = Stage::Magic;
    bool broken_ = false;
    bool overLimit_ = false;
    int paramCount_ = 0;
    int entryCount_ = 0;
    QString subscript_;
    WireRequest request_;
    QString reason_;
};
