#pragma once

#include <QStringList>

#include "server/Records.h"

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

}  // namespace SignOnReplies
