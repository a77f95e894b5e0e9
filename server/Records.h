#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The rows of the server's store, as the procedures use them.

struct UserRecord {
    qint64 duz = 0;
    QString verifyHash;          // empty for visitors, who have no codes
    qint64 verifyExpiresAt = 0;  // seconds since the epoch; 0: never
    bool maySignOn = true;
    QString name;
    QString standardName;
    QString title;
    QString serviceSection;
    QString language;
    QString dtime;
    QString zeid;
    QStringList message;  // shown after sign-on
    int failures = 0;
    qint64 lockedUntil = 0;
    bool visitor = false;
};

struct DivisionRecord {
    QString number;
    QString name;
    bool isDefault = false;
};

// An application that may sign its users on here as visitors.
struct RemoteApplication {
    QString name;
    // Where the visitor token is checked; empty when a fixed second part
    // stands in for the token.
    QString authHost;
    int authPort = 0;
    QString peerSecret;  // what this server presents to the authenticating one
    QString fixedPartHash;
    QString visitorName;  // the visitor's name when a fixed part signs on
    QStringList contexts;
};

struct TokenRecord {
    QString purpose;
    qint64 duz = 0;
    qint64 expiresAt = 0;
    bool singleUse = true;
};

// Who a visitor token belongs to, as the authenticating server tells it.
struct VisitorIdentity {
    QString duz;
    QString name;
    QString standardName;
    QString title;
    QString zeid;
    QString domain;
};
