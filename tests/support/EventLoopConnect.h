// A connect carried by the event loop, as a test sees its end.
#pragma once

#include <QString>
#include <QTest>
#include <optional>

#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"

// A connect's failure as the caller sees it.
struct ConnectFailure {
    int code;
    QString text;
};

// Connects by the event loop's road, waiting for its end at most `limitMs`:
// nothing when it signed on, else the code and text of its failure.
inline std::optional<ConnectFailure> ConnectWithoutWaiting(TRPCLinkor& component, int limitMs) {
    TRPCLinkorReply* reply = component.asyncConnect();
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, limitMs)) {
        return ConnectFailure{0, QStringLiteral("the connect did not end")};
    }
    if (reply->ErrorText().isEmpty()) {
        return std::nullopt;
    }
    return ConnectFailure{reply->ErrorCode(), reply->ErrorText()};
}
