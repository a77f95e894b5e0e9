#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

#include "linkor/wire/SocketLayer.h"
#include "linkor/wire/TlsSettings.h"

// TLS over a connected socket of the socket layer. Once a channel is started
// on a socket, the layer's send, receive and close go through it; sockets
// without one are not touched.
namespace TlsChannel {

// Runs the client's handshake before `deadline`, verifying the server's
// certificate against the system's CAs (and the settings' CA file) and that
// it was issued for `serverName`. Empty on success; else what went wrong, in
// words a user can act on.
QString StartClient(SocketLayer::Handle socket, const TlsSettings& settings,
                    const QString& serverName, SocketLayer::Clock::time_point deadline);

// The same handshake driven by the caller, for one who waits in an event
// loop: BeginClient prepares it (empty on success, else the problem);
// ContinueClient moves it on as far as the socket allows and says what it
// waits for, leaving the problem when it failed; Done makes the channel the
// socket's. AbandonClient drops a handshake not done (nothing otherwise).
enum class Handshake { Done, WantRead, WantWrite, Failed };
QString BeginClient(SocketLayer::Handle socket, const TlsSettings& settings,
                    const QString& serverName);
Handshake ContinueClient(SocketLayer::Handle socket, QString& problem);
void AbandonClient(SocketLayer::Handle socket);
// What a handshake that passed its time limit reports.
QString TimedOutProblem();

struct Channel;

namespace Detail {
extern std::atomic<int> channelCount;
// Counts every change of the channels, so that a look-up may be remembered.
extern std::atomic<std::uint64_t> channelsChanged;
Channel* Lookup(SocketLayer::Handle socket);
}  // namespace Detail

// The socket's channel, or null: one load while no channel exists, one
// look-up otherwise, so that each send or receive of the socket layer asks once.
inline Channel* Of(SocketLayer::Handle socket) {
    return Detail::channelCount.load(std::memory_order_acquire) == 0 ? nullptr
                                                                     : Detail::Lookup(socket);
}

// The request goes out as one record in one send where the socket takes it.
bool Send(Channel& channel, const QByteArray& bytes);
qsizetype Receive(Channel& channel, char* buffer, qsizetype size, bool unbounded,
                  SocketLayer::Clock::time_point deadline);
void DiscardPending(Channel& channel);
// Says good-bye to the peer when it can without waiting, and frees the channel.
void End(SocketLayer::Handle socket);

}  // namespace TlsChannel
