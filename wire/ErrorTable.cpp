/*
 * Brings failure numbers from different sources into one numbering and turns them into text. On
 * POSIX, SocketErrorNumber maps errno values and ResolverErrorNumber maps getaddrinfo results to
 * Winsock numbers; on Windows both hand their number back. ErrorMnemonic then looks the number up
 * in a constant table. On Linux a refused connection is errno 111, which becomes 10061 and reads
 * "WSAECONNREFUSED - Connection refused." The entries from 20001 up are not produced by either
 * mapping, so those codes go straight to ErrorMnemonic.
 */
#include "linkor/wire/ErrorTable.h"

#include <cerrno>
#ifndef _WIN32
#include <netdb.h>
#endif
#include <QHash>

namespace {

// Keys are the numbers the two mappings below return, so a new target number there needs an entry
// here, or its text is only the decimal number. Keys must stay unique, because QHash keeps one
// value per key and a repeated one would replace the earlier text.
const QHash<int, QString>& MnemonicTable() {
    // A function-local static is built on the first call, exactly once even if threads arrive
    // together, and does not depend on the initialization order of other files. The returned
    // reference stays valid until static objects are destroyed at exit.
    static const QHash<int, QString> table = {
        {10004, QStringLiteral("WSAEINTR - Interrupted function call.")},
        {10009, QStringLiteral("WSAEBADF - File handle is not valid.")},
        {10013, QStringLiteral("WXAEACCES - Permission denied.")},
        {10014, QStringLiteral("WSAEFAULT - Bad address.")},
        {10022, QStringLiteral("WSAEINVAL - Invalid argument.")},
        {10024, QStringLiteral("WSAEMFILE - Too many open files.")},
        {10035, QStringLiteral("WSAEWOULDBLOCK - Resource temporarily unavailable.")},
        {10036, QStringLiteral("WSAEINPROGRESS - Operation now in progress.")},
        {10037, QStringLiteral("WSAEALREADY - Operation already in progress.")},
        {10038, QStringLiteral("WSAENOTSOCK - Socket operation on nonsocket.")},
        {10039, QStringLiteral("WSAEDESTADDRREQ - Destination address required.")},
        {10040, QStringLiteral("WSAEMSGSIZE - Message too long.")},
        {10041, QStringLiteral("WSAEPROTOTYPE - Protocol wrong type for socket.")},
        {10042, QStringLiteral("WSAENOPROTOOPT - Bad protocol option.")},
        {10043, QStringLiteral("WSAEPROTONOSUPPORT - Protocol not supported.")},
        {10044, QStringLiteral("WSAESOCKTNOSUPPORT - Socket type not supported.")},
        {10045, QStringLiteral("WSAEOPNOTSUPP - Operation not supported.")},
        {10046, QStringLiteral("WSAEPFNOSUPPORT - Protocol family not supported.")},
        {10047, QStringLiteral("WSAEAFNOSUPPORT - Address family not supported by protocol family.")},
        {10048, QStringLiteral("WSAEADDRINUSE - Address already in use.")},
        {10049, QStringLiteral("WSAEADDRNOTAVAIL - Cannot assign requested address.")},
        {10050, QStringLiteral("WSAENETDOWN - Network is down.")},
        {10051, QStringLiteral("WSAENETUNREACH - Network is unreachable.")},
        {10052, QStringLiteral("WSAENETRESET - Network dropped connection on reset.")},
        {10053, QStringLiteral("WSAECONNABORTED - Software caused connection abort.")},
        {10054, QStringLiteral("WSAECONNRESET - Connection reset by peer.")},
        {10055, QStringLiteral("WSAENOBUFS - No buffer space available.")},
        {10056, QStringLiteral("WSAEISCONN - Socket is already connected.")},
        {10057, QStringLiteral("WSAENOTCONN - Socket is not connected.")},
        {10058, QStringLiteral("WSAESHUTDOWN - Cannot send after socket shutdown.")},
        {10059, QStringLiteral("WSAETOOMANYREFS - Too many references.")},
        {10060, QStringLiteral("WSAETIMEDOUT - Connection timed out.")},
        {10061, QStringLiteral("WSAECONNREFUSED - Connection refused.")},
        {10062, QStringLiteral("WSAELOOP - Cannot translate name.")},
        {10063, QStringLiteral("WSAENAMETOOLONG - Name too long.")},
        {10064, QStringLiteral("WSAEHOSTDOWN - Host is down.")},
        {10065, QStringLiteral("WSAEHOSTUNREACH - No route to host.")},
        {10066, QStringLiteral("WSAENOTEMPTY - Directory not empty.")},
        {10067, QStringLiteral("WSAEPROCLIM - Too many processes.")},
        {10068, QStringLiteral("WSAEUSERS - User quota exceeded.")},
        {10069, QStringLiteral("WSAEDQUOT - Disk quota exceeded.")},
        {10070, QStringLiteral("WSAESTALE - Stale file handle reference.")},
        {10071, QStringLiteral("WSAEREMOTE - Item is remote.")},
        {10091, QStringLiteral("WSASYSNOTREADY - Network subsystem is unavailable.")},
        {10092, QStringLiteral("WSAVERNOTSUPPORTED - Winsock.dll version out of range.")},
        {10093, QStringLiteral("WSANOTINITIALISED - Successful WSAStartup not yet performed.")},
        {10109, QStringLiteral("WSATYPE_NOT_FOUND - Class type not found.")},
        {11001, QStringLiteral("WSAHOST_NOT_FOUND - Host not found.")},
        {11002, QStringLiteral("WSATRY_AGAIN - Nonauthoritative host not found.")},
        {11003, QStringLiteral("WSANO_RECOVERY - This is a nonrecoverable error.")},
        {11004, QStringLiteral("WSANO_DATA - Valid name, no data record of requested type.")},
        {20001, QStringLiteral("Insufficient Heap")},
        {20002, QStringLiteral("M Error - Use ^YTRQ")},
        {20004, QStringLiteral("Sign-on was not completed.")},
        {20005, QStringLiteral("LinkorConnections list could not be created")},
        {20006, QStringLiteral("RpcVersion cannot be empty.\rDefault is 0 (zero).")},
        {20007, QStringLiteral("Could not log on using STS token.")},
        {20008, QStringLiteral("Server unable to read input data correctly.")},
        {20009, QStringLiteral("The TLS handshake with the server failed.")},
        {20100, QStringLiteral("System was out of memory, executable file was corrupt, or relocations were invalid.")},
        {20102, QStringLiteral("File was not found.")},
        {20103, QStringLiteral("Path was not found.")},
        {20105, QStringLiteral("Attempt was made to dynamically link to a task, or there was a sharing or network-protection error.")},
        {20106, QStringLiteral("Library required separate data segments for each task.")},
        {20108, QStringLiteral("There was insufficient memory to start the application.")},
        {20110, QStringLiteral("Windows version was incorrect.")},
        {20111, QStringLiteral("Executable file was invalid. Either it was not a Windows application or there was an error in the .EXE image.")},
        {20112, QStringLiteral("Application was designed for a different operating system.")},
        {20201, QStringLiteral("Remote procedure not registered to application.")},
    };
    return table;
}

}  // namespace
QString ErrorMnemonic(int code) {
    // Zero has no table entry, so without this test it would come out as the bare text "0".
    if (code == 0) {
        return QStringLiteral("No error code returned");
    }
    // A lookup with value() inserts nothing, so the shared table never grows. The second argument
    // is the fallback: 10060 gives the timeout text, while 38 gives "38".
    return MnemonicTable().value(code, QString::number(code));
}

#ifdef _WIN32

// Winsock reports its errors in the table's own numbering, so nothing needs converting.
int SocketErrorNumber(int osError) { return osError; }

// Winsock's getaddrinfo returns its failure as the result itself, so the second argument, which
// the POSIX version needs for EAI_SYSTEM, is ignored here.
int ResolverErrorNumber(int resolverError, int) { return resolverError; }

#else

int SocketErrorNumber(int osError) {
    // The socket library numbers are the BSD numbers offset by 10000, but POSIX
    // numbers them its own way, hence one explicit table.
    switch (osError) {
        case 0: return 0;
        case EINTR: return 10004;
        case EBADF: return 10009;
        case EACCES: return 10013;
        // Several errno values may share one number, as EPERM does with EACCES here, so the
        // mapping cannot be reversed to recover the original errno.
        case EPERM: return 10013;
        case EFAULT: return 10014;
        case EINVAL: return 10022;
        case EMFILE: return 10024;
        // The per-process limit (EMFILE) and the system-wide limit (ENFILE) on open files both
        // read as too many open files.
        case ENFILE: return 10024;
        // EAGAIN has the same value as EWOULDBLOCK on Linux, so it lands here too; a separate
        // label for it would be a duplicate case and fail to compile.
        case EWOULDBLOCK: return 10035;
        case EINPROGRESS: return 10036;
        case EALREADY: return 10037;
        case ENOTSOCK: return 10038;
        case EDESTADDRREQ: return 10039;
        case EMSGSIZE: return 10040;
        case EPROTOTYPE: return 10041;
        case ENOPROTOOPT: return 10042;
        case EPROTONOSUPPORT: return 10043;
        case ESOCKTNOSUPPORT: return 10044;
        case EOPNOTSUPP: return 10045;
        case EPFNOSUPPORT: return 10046;
        case EAFNOSUPPORT: return 10047;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETDOWN: return 10050;
        case ENETUNREACH: return 10051;
        case ENETRESET: return 10052;
        case ECONNABORTED: return 10053;
        case ECONNRESET: return 10054;
        // A write to a connection whose peer has gone can fail with EPIPE instead of ECONNRESET;
        // sharing 10054 lets callers test for one number.
        case EPIPE: return 10054;
        case ENOBUFS: return 10055;
        // Lack of memory is reported as lack of buffer space, the same number that EAI_MEMORY gets
        // in the resolver mapping.
        case ENOMEM: return 10055;
        case EISCONN: return 10056;
        case ENOTCONN: return 10057;
        case ESHUTDOWN: return 10058;
        case ETOOMANYREFS: return 10059;
        case ETIMEDOUT: return 10060;
        case ECONNREFUSED: return 10061;
        case ELOOP: return 10062;
        case ENAMETOOLONG: return 10063;
        case EHOSTDOWN: return 10064;
        case EHOSTUNREACH: return 10065;
        case ENOTEMPTY: return 10066;
        case EUSERS: return 10068;
        case EDQUOT: return 10069;
        case ESTALE: return 10070;
        case EREMOTE: return 10071;
        // Offsetting an unmapped number would borrow another failure's text
        // (ENOSYS + 10000 reads as WSAENOTSOCK, EPROTO + 10000 as WSAEREMOTE),
        // so it stays itself and shows as its decimal text.
        default: return osError;
    }
}

// osError matters only for EAI_SYSTEM and should be the errno saved right after the failed lookup,
// before another call can overwrite it.
int ResolverErrorNumber(int resolverError, int osError) {
    switch (resolverError) {
        // Success needs its own case, since the default below would turn it into 11003.
        case 0: return 0;
        case EAI_NONAME: return 11001;
#ifdef EAI_NODATA
        // POSIX does not define EAI_NODATA, so the label compiles only where the headers supply
        // it. It keeps a name without address data (11004) apart from an unknown name (11001).
        case EAI_NODATA: return 11004;
#endif
        // A temporary failure keeps a number of its own, so a caller can tell it from the
        // permanent 11003.
        case EAI_AGAIN: return 11002;
        case EAI_FAIL: return 11003;
        case EAI_FAMILY: return 10047;
        case EAI_SOCKTYPE: return 10044;
        case EAI_SERVICE: return 10109;
        case EAI_MEMORY: return 10055;
        // Here the resolver result only says that the cause is in errno, so the socket mapping
        // decides: ETIMEDOUT gives 10060, and an errno without a case comes back unchanged.
        case EAI_SYSTEM: return SocketErrorNumber(osError);
        // Unlike the socket mapping, an unlisted result is not passed through: EAI_ values are a
        // separate numbering, negative in glibc, and would mean nothing as table codes.
        // EAI_BADFLAGS, for example, becomes 11003.
        default: return 11003;
    }
}

#endif
