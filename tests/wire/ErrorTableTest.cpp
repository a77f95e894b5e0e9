/*
 * Checks how failures become numbers and text: socket and name-resolution errors are mapped to
 * codes, a code is looked up for its text, and MakeLinkorError joins an action and that text into
 * a three-line message. The expected texts are written out here in full, so a change to the real
 * table has to be repeated in this copy. A code without an entry shows as its own decimal number,
 * and several tests use this to tell whether a code is in the table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#ifndef _WIN32
#include <netdb.h>
#endif

#include <QStringList>

#include "linkor/base/Exception.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "tests/support/QtPrinters.h"

namespace {

// One expected entry: the code and the exact text shown for it. The codes below must stay
// distinct, because the number of entries is compared with the number of codes found by a scan.
// The text of 20006 holds a lone "\r", which is part of the entry and not one of the "\r\n" breaks
// between the lines of a message.
struct TableRow {
    int code;
    const char* mnemonic;
};

// The whole code table, as users see it (the misspelt WXAEACCES included).
const TableRow CodeTable[] = {
    {10004, "WSAEINTR - Interrupted function call."},
    {10009, "WSAEBADF - File handle is not valid."},
    {10013, "WXAEACCES - Permission denied."},
    {10014, "WSAEFAULT - Bad address."},
    {10022, "WSAEINVAL - Invalid argument."},
    {10024, "WSAEMFILE - Too many open files."},
    {10035, "WSAEWOULDBLOCK - Resource temporarily unavailable."},
    {10036, "WSAEINPROGRESS - Operation now in progress."},
    {10037, "WSAEALREADY - Operation already in progress."},
    {10038, "WSAENOTSOCK - Socket operation on nonsocket."},
    {10039, "WSAEDESTADDRREQ - Destination address required."},
    {10040, "WSAEMSGSIZE - Message too long."},
    {10041, "WSAEPROTOTYPE - Protocol wrong type for socket."},
    {10042, "WSAENOPROTOOPT - Bad protocol option."},
    {10043, "WSAEPROTONOSUPPORT - Protocol not supported."},
    {10044, "WSAESOCKTNOSUPPORT - Socket type not supported."},
    {10045, "WSAEOPNOTSUPP - Operation not supported."},
    {10046, "WSAEPFNOSUPPORT - Protocol family not supported."},
    {10047, "WSAEAFNOSUPPORT - Address family not supported by protocol family."},
    {10048, "WSAEADDRINUSE - Address already in use."},
    {10049, "WSAEADDRNOTAVAIL - Cannot assign requested address."},
    {10050, "WSAENETDOWN - Network is down."},
    {10051, "WSAENETUNREACH - Network is unreachable."},
    {10052, "WSAENETRESET - Network dropped connection on reset."},
    {10053, "WSAECONNABORTED - Software caused connection abort."},
    {10054, "WSAECONNRESET - Connection reset by peer."},
    {10055, "WSAENOBUFS - No buffer space available."},
    {10056, "WSAEISCONN - Socket is already connected."},
    {10057, "WSAENOTCONN - Socket is not connected."},
    {10058, "WSAESHUTDOWN - Cannot send after socket shutdown."},
    {10059, "WSAETOOMANYREFS - Too many references."},
    {10060, "WSAETIMEDOUT - Connection timed out."},
    {10061, "WSAECONNREFUSED - Connection refused."},
    {10062, "WSAELOOP - Cannot translate name."},
    {10063, "WSAENAMETOOLONG - Name too long."},
    {10064, "WSAEHOSTDOWN - Host is down."},
    {10065, "WSAEHOSTUNREACH - No route to host."},
    {10066, "WSAENOTEMPTY - Directory not empty."},
    {10067, "WSAEPROCLIM - Too many processes."},
    {10068, "WSAEUSERS - User quota exceeded."},
    {10069, "WSAEDQUOT - Disk quota exceeded."},
    {10070, "WSAESTALE - Stale file handle reference."},
    {10071, "WSAEREMOTE - Item is remote."},
    {10091, "WSASYSNOTREADY - Network subsystem is unavailable."},
    {10092, "WSAVERNOTSUPPORTED - Winsock.dll version out of range."},
    {10093, "WSANOTINITIALISED - Successful WSAStartup not yet performed."},
    {10109, "WSATYPE_NOT_FOUND - Class type not found."},
    {11001, "WSAHOST_NOT_FOUND - Host not found."},
    {11002, "WSATRY_AGAIN - Nonauthoritative host not found."},
    {11003, "WSANO_RECOVERY - This is a nonrecoverable error."},
    {11004, "WSANO_DATA - Valid name, no data record of requested type."},
    {20001, "Insufficient Heap"},
    {20002, "M Error - Use ^YTRQ"},
    {20004, "Sign-on was not completed."},
    {20005, "LinkorConnections list could not be created"},
    {20006, "RpcVersion cannot be empty.\rDefault is 0 (zero)."},
    {20007, "Could not log on using STS token."},
    {20008, "Server unable to read input data correctly."},
    {20009, "The TLS handshake with the server failed."},
    {20100, "System was out of memory, executable file was corrupt, or relocations were invalid."},
    {20102, "File was not found."},
    {20103, "Path was not found."},
    {20105,
     "Attempt was made to dynamically link to a task, or there was a sharing or network-protection "
     "error."},
    {20106, "Library required separate data segments for each task."},
    {20108, "There was insufficient memory to start the application."},
    {20110, "Windows version was incorrect."},
    {20111,
     "Executable file was invalid. Either it was not a Windows application or there was an error "
     "in the .EXE image."},
    {20112, "Application was designed for a different operating system."},
    {20201, "Remote procedure not registered to application."},
};

// A code counts as present when its text differs from its digits: 10054 has words, while 10101
// comes back as "10101". Zero also counts as present, because it has a text of its own, so callers
// that scan a range start above it.
bool InTable(int code) {
    return ErrorMnemonic(code) != QString::number(code);
}

TEST(ErrorMnemonic, EveryCodeOfTheTableHasItsText) {
    for (const TableRow& row : CodeTable) {
        EXPECT_EQ(ErrorMnemonic(row.code), QString::fromUtf8(row.mnemonic)) << row.code;
    }
}

TEST(ErrorMnemonic, CodesOutsideTheTableShowAsDecimalAndZeroAsNoCode) {
    EXPECT_EQ(ErrorMnemonic(0), QStringLiteral("No error code returned"));
    // These are gaps between entries, such as 20003, numbers just outside a block, such as 10000
    // and 11005, and values far from the table, including a negative one.
    for (const int code : {20003, 20101, 20104, 20107, 20109, 10101, 10000, 11005, 1, -1, 99999}) {
        EXPECT_EQ(ErrorMnemonic(code), QString::number(code));
    }
    int inTable = 0;
    // The range covers every listed code, from 10004 to 20201, with some room on both sides. The
    // test above proves that each listed entry exists; an equal count then proves that nothing
    // else in this range has a text.
    for (int code = 10000; code <= 20300; ++code) {
        inTable += InTable(code) ? 1 : 0;
    }
    EXPECT_EQ(inTable, static_cast<int>(std::size(CodeTable))) << "the table holds no other code";
}

TEST(MakeLinkorError, ComposesTheThreeLineMessage) {
    const ELinkorError error = MakeLinkorError(QStringLiteral("recv"), 10054);
    EXPECT_EQ(error.Code(), 10054);
    EXPECT_EQ(error.Action(), QStringLiteral("recv"));
    EXPECT_EQ(error.Mnemonic(), QStringLiteral("WSAECONNRESET - Connection reset by peer."));
    EXPECT_EQ(error.Message(), QStringLiteral("Error encountered.\r\nFunction was: recv\r\n"
                                              "Error was: WSAECONNRESET - Connection reset by "
                                              "peer."));
    // The breaks are "\r\n", so three parts mean two breaks: after the heading and after the
    // action.
    EXPECT_EQ(error.Message().split(QStringLiteral("\r\n")).size(), 3);
    // what() must give the same text as Message(), so code that catches std::exception loses
    // nothing.
    EXPECT_STREQ(error.what(), error.Message().toStdString().c_str());
}

TEST(MakeLinkorError, CasesFromTheTable) {
    struct Case {
        const char* action;
        int code;
        const char* message;
    };
    // The cases cover the edges of the composition: an empty action leaves its label with a
    // trailing space, code 0 gets its own wording, 10101 has no entry and appears as digits, and
    // an action may be a whole phrase.
    const Case cases[] = {
        {"", 20004,
         "Error encountered.\r\nFunction was: \r\nError was: Sign-on was not completed."},
        {"recv", 0,
         "Error encountered.\r\nFunction was: recv\r\nError was: No error code returned"},
        {"send", 10101, "Error encountered.\r\nFunction was: send\r\nError was: 10101"},
        {"Routine ZQR FOO not found", 20002,
         "Error encountered.\r\nFunction was: Routine ZQR FOO not found\r\nError was: M Error - "
         "Use ^YTRQ"},
        {"Repeated Incomplete Reads on the server", 20008,
         "Error encountered.\r\nFunction was: Repeated Incomplete Reads on the server\r\nError "
         "was: Server unable to read input data correctly."},
        {"store connection", 20005,
         "Error encountered.\r\nFunction was: store connection\r\nError was: LinkorConnections "
         "list could not be created"},
    };
    for (const Case& c : cases) {
        const ELinkorError error = MakeLinkorError(QString::fromUtf8(c.action), c.code);
        EXPECT_EQ(error.Message(), QString::fromUtf8(c.message)) << c.code;
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_EQ(error.Action(), QString::fromUtf8(c.action));
        // The stored text must be what the lookup gives, also for codes without an entry, so the
        // error and the table cannot drift apart.
        EXPECT_EQ(error.Mnemonic(), ErrorMnemonic(c.code));
    }
}

TEST(MakeLinkorError, IsCaughtAsTheBaseException) {
    try {
        throw MakeLinkorError(QStringLiteral("connect"), 10061);
    } catch (const Exception& error) {
        EXPECT_TRUE(error.Message().endsWith(QStringLiteral("Connection refused.")));
        // The catch is by reference, which keeps the full object. Caught by value, it would be cut
        // down to Exception and this cast would give null.
        EXPECT_NE(dynamic_cast<const ELinkorError*>(&error), nullptr);
    }
}

#ifndef _WIN32

// The POSIX error numbers differ between systems, so the cases use the names from the headers.
// These tests are not built on Windows.
TEST(SocketErrorNumber, MapsOperatingSystemNumbersToTheTable) {
    // Zero stays zero, meaning no error. EWOULDBLOCK and EAGAIN are the same number on Linux but
    // may differ elsewhere, so both are listed. EPIPE shares 10054 with ECONNRESET: either way the
    // connection is gone.
    const std::pair<int, int> cases[] = {
        {0, 0},
        {EINTR, 10004},
        {EBADF, 10009},
        {EACCES, 10013},
        {EINVAL, 10022},
        {EMFILE, 10024},
        {EWOULDBLOCK, 10035},
        {EAGAIN, 10035},
        {EINPROGRESS, 10036},
        {ENOTSOCK, 10038},
        {EMSGSIZE, 10040},
        {EAFNOSUPPORT, 10047},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {ENETDOWN, 10050},
        {ENETUNREACH, 10051},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {EPIPE, 10054},
        {ENOBUFS, 10055},
        {EISCONN, 10056},
        {ENOTCONN, 10057},
        {ESHUTDOWN, 10058},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},
    };
    for (const auto& [osError, code] : cases) {
        EXPECT_EQ(SocketErrorNumber(osError), code) << "errno " << osError;
    }
}

// A number the table lacks must never borrow the text of another failure: a
// wrong mnemonic misleads, and the codes 10050 to 10058 and 10060 even change
// what the session does next.
TEST(SocketErrorNumber, UnmappedNumbersNeverBorrowAnotherFailuresText) {
    // Numbers that must lead to some entry of the table. Which entry is not checked here, so names
    // missing from the exact list above, such as EPERM, ENFILE and ENOMEM, are only required to
    // have a text. EAGAIN is covered through EWOULDBLOCK where the two are equal.
    const int known[] = {
        EINTR,        EBADF,        EACCES,       EPERM,       EFAULT,          EINVAL,
        EMFILE,       ENFILE,       EWOULDBLOCK,  EINPROGRESS, EALREADY,        ENOTSOCK,
        EDESTADDRREQ, EMSGSIZE,     EPROTOTYPE,   ENOPROTOOPT, EPROTONOSUPPORT, ESOCKTNOSUPPORT,
        EOPNOTSUPP,   EPFNOSUPPORT, EAFNOSUPPORT, EADDRINUSE,  EADDRNOTAVAIL,   ENETDOWN,
        ENETUNREACH,  ENETRESET,    ECONNABORTED, ECONNRESET,  EPIPE,           ENOBUFS,
        ENOMEM,       EISCONN,      ENOTCONN,     ESHUTDOWN,   ETOOMANYREFS,    ETIMEDOUT,
        ECONNREFUSED, ELOOP,        ENAMETOOLONG, EHOSTDOWN,   EHOSTUNREACH,    ENOTEMPTY,
        EUSERS,       EDQUOT,       ESTALE,       EREMOTE};
    // Starts at 1 because 0 has a text without being a failure. The range runs past the highest
    // number Linux defines, so numbers without a name are checked as well.
    for (int osError = 1; osError < 200; ++osError) {
        if (std::find(std::begin(known), std::end(known), osError) != std::end(known)) {
            EXPECT_TRUE(InTable(SocketErrorNumber(osError))) << "errno " << osError;
        } else {
            // On Linux 61 is ENODATA. Simply adding 10000 would give 10061 and report a refused
            // connection, which is the kind of mix-up this branch catches.
            EXPECT_FALSE(InTable(SocketErrorNumber(osError)))
                << "errno " << osError << " shows as \""
                << ErrorMnemonic(SocketErrorNumber(osError)).toStdString() << "\"";
        }
    }
}

TEST(ResolverErrorNumber, MapsNameResolutionFailures) {
    EXPECT_EQ(ResolverErrorNumber(0, 0), 0);
    // The second argument is the errno value. It matters for EAI_SYSTEM, so the other cases pass
    // 0.
    EXPECT_EQ(ResolverErrorNumber(EAI_NONAME, 0), 11001);
    EXPECT_EQ(ResolverErrorNumber(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(ResolverErrorNumber(EAI_FAIL, 0), 11003);
#ifdef EAI_NODATA
    // Some systems do not define this name, and the test has to compile there too.
    EXPECT_EQ(ResolverErrorNumber(EAI_NODATA, 0), 11004);
#endif
    // EAI_SYSTEM says that the real cause is in errno, so the result must be the same as for a
    // socket failure: ECONNREFUSED gives 10061.
    EXPECT_EQ(ResolverErrorNumber(EAI_SYSTEM, ECONNREFUSED), 10061);
    EXPECT_EQ(ResolverErrorNumber(EAI_MEMORY, 0), 10055);
    // The exact code is left open; it just has to be one with a text, so the user sees words and
    // not a bare number.
    EXPECT_TRUE(InTable(ResolverErrorNumber(-12345, 0))) << "an unknown failure still says why";
}

#endif

}  // namespace
