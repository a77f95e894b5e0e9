#pragma once

#include <QString>

#include "linkor/wire/ReplyBytes.h"

class ELinkorError;
class TZQRWinsock;

// A reply that the event loop read for a session, handed to the component's
// next call on that session, so that the call finishes as a blocking one
// would: with the reply's data and security segment, or raising its failure.
namespace HandedReply {

void Hand(const TZQRWinsock& session, ReplyBytes data, const QString& security);
void HandFailure(const TZQRWinsock& session, const ELinkorError& error);
// Drops a reply that no call took.
void Forget();
// True when a reply was handed for this session; raises a handed failure.
bool Take(const TZQRWinsock& session, ReplyBytes& data, QString& security);

}  // namespace HandedReply
