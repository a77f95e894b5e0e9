#pragma once

#include <QString>
#include <QtGlobal>

#include "linkor/server/OfferedProcedures.h"

// What the server knows about one connection.
struct Session {
    enum class State {
        AwaitingHandshake,
        Anonymous,
        VerifyChangeDue,  // the code pair was right but the verify code must change first
        SignedOn,
    };

    State state = State::AwaitingHandshake;
    QString peerAddress;
    qint64 duz = 0;
    bool visitor = false;
    QString division;
    QString context;
    OfferedProcedures contextProcedures;
    int failedSignOns = 0;
    QString visitorRefusal;  // why the last visitor phrase was refused

    bool SignedOn() const { return state == State::SignedOn; }
};
