#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>

#include "linkor/wire/SocketAddresses.h"

namespace SocketLayer {

Address ToAddress(const void* bytes, std::size_t size) {
    return Address{QByteArray(static_cast<const char*>(bytes), static_cast<qsizetype>(size))};
}

Address AsDualStackTarget(const Address& address) {
    const auto* family = reinterpret_cast<const sockaddr*>(address.bytes.constData());
    if (address.bytes.size() < static_cast<qsizetype>(sizeof(sockaddr_in)) ||
        family->sa_family != AF_INET) {
        return address;
    }
    sockaddr_in v4{};
    std::memcpy(&v4, address.bytes.constData(), sizeof(v4));
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = v4.sin_port;
    v6.sin6_addr.s6_addr[10] = 0xFF;
    v6.sin6_addr.s6_addr[11] = 0xFF;
    std::memcpy(&v6.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
    return ToAddress(&v6, sizeof(v6));
}

QString AddressText(const Address& address) {
    const auto* family = reinterpret_cast<const sockaddr*>(address.bytes.constData());
    const auto dotted = [](const unsigned char* b) {
        return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
    };
    if (address.bytes.size() >= static_cast<qsizetype>(sizeof(sockaddr_in6)) &&
        family->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address.bytes.constData(), sizeof(v6));
        const unsigned char* b = v6.sin6_addr.s6_addr;
        QString text;
        for (int i = 0; i < 16; ++i) {
            text += QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0')).toUpper();
            if (i % 2 == 1 && i < 15) {
                text += QLatin1Char(':');
            }
        }
        if (text.left(29).compare(QStringLiteral("0000:0000:0000:0000:0000:FFFF"),
                                  Qt::CaseInsensitive) == 0) {
            return dotted(b + 12);
        }
        return text;
    }
    if (address.bytes.size() >= static_cast<qsizetype>(sizeof(sockaddr_in))) {
        sockaddr_in v4{};
        std::memcpy(&v4, address.bytes.constData(), sizeof(v4));
        return dotted(reinterpret_cast<const unsigned char*>(&v4.sin_addr));
    }
    return QString();
}

}  // namespace SocketLayer
