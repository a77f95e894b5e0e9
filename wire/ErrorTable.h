#pragma once

#include "linkor/base/Export.h"

#include <QString>

// Library error numbers that the system raises.
namespace LinkorCode {
inline constexpr int ServerError = 20002;
inline constexpr int SignOnNotCompleted = 20004;
inline constexpr int ConnectionListFailed = 20005;
inline constexpr int RpcVersionEmpty = 20006;
inline constexpr int StsTokenRefused = 20007;
inline constexpr int RepeatedIncompleteReads = 20008;
inline constexpr int TlsHandshakeFailed = 20009;
}  // namespace LinkorCode

// Socket error numbers of the table that the transport refers to by name.
namespace SocketCode {
inline constexpr int Interrupted = 10004;
inline constexpr int AlreadyInProgress = 10037;
inline constexpr int MessageTooLong = 10040;
inline constexpr int NetworkDown = 10050;
inline constexpr int ConnectionAborted = 10053;
inline constexpr int ConnectionReset = 10054;
inline constexpr int NotConnected = 10057;
inline constexpr int Shutdown = 10058;
inline constexpr int TimedOut = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int HostUnreachable = 10065;
inline constexpr int HostNotFound = 11001;
inline constexpr int TryAgain = 11002;
inline constexpr int NoRecovery = 11003;
inline constexpr int NoData = 11004;
}  // namespace SocketCode

// The mnemonic text of a code: the table's text, the decimal code when the
// table lacks it, "No error code returned" for 0.
LINKOR_EXPORT QString ErrorMnemonic(int code);

// The table number of an operating-system error number (errno on POSIX, the
// socket library's own number on Windows).
LINKOR_EXPORT int SocketErrorNumber(int osError);

// The table number of a name-resolution failure (getaddrinfo's result).
LINKOR_EXPORT int ResolverErrorNumber(int resolverError, int osError);
