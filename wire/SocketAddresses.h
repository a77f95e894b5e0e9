#pragma once

#include <cstddef>

#include "linkor/wire/SocketLayer.h"

// The socket-address bytes that both socket layers make and read.
namespace SocketLayer {

Address ToAddress(const void* bytes, std::size_t size);

// An IPv4 address as the dual-stack IPv6 socket reaches it (IPv4-mapped);
// any other address as it is.
Address AsDualStackTarget(const Address& address);

}  // namespace SocketLayer
