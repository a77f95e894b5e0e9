#pragma once

#include <QStringList>

#include "linkor/server/Records.h"

class ServerCore;
class Store;
struct Session;

// The reply lines and session changes that several sign-on procedures share.
namespace SignOnReplies {

// The answer of "KMV AV CODE" and "KMV ESSO VALIDATE" to a refusal: line 0
// "0"; line 1 "1" when the client should give up; line 2 "1" when the
// verify code has expired; line 3 the reason.
QStringList Refusal(const QString& reason, bool final = false, bool expired = false);

// The answer to an accepted sign-on: the user's number, then the
// post-sign-on message as a count in line 5 and the lines after it.
QStringList Accepted(const UserRecord& user);

// Why this user may not sign on now, or the empty text.
QString Barrier(const UserRecord& user, qint64 now);

// Signs the connection on as `user`, in the user's default division.
void SignOn(Session& session, Store& store, const UserRecord& user);

// Counts a failed attempt on the connection; true when the connection has
// used up its attempts.
bool CountFailure(Session& session, const Store& store);

// Counts a failed sign-on attempt (code pair, handle or visitor phrase) on
// the connection and for its client address; true when the connection has
// used up its attempts.
bool CountAttemptFailure(Session& session, ServerCore& core);

// Why the connection may make no more sign-on attempts (its own are used
// up, or its client address is locked out), or the empty text.
QString AttemptBarrier(const Session& session, ServerCore& core);

// Why a sign-on attempt is refused before it is looked at: the connection is
// signed on already, or AttemptBarrier; the empty text when it may go on.
QString AttemptRefusal(const Session& session, ServerCore& core);

// The lock-out text for a code pair locked until `until`.
QString LockedText(qint64 until, qint64 now);

// The refusal when a client address already has as much sign-on work
// waiting as it may.
QString BusyText();

inline const QString TooManyAttempts =
    QStringLiteral("Too many failed sign-on attempts on this connection.");

}  // namespace SignOnReplies
