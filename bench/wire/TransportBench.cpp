// Round trips through the session beside raw blocking-socket round trips of
// the same bytes against the same scripted server, and a large reply read.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include "linkor/base/Params.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/Wsockc.h"
#include "tests/support/ScriptedServer.h"

namespace {

const QString Echo = QStringLiteral("ZQR EXAMPLE ECHO STRING");

// Indexing slot 0 of a fresh TParams is enough to have a parameter there to fill. Both echo
// benchmarks call this, so they send the same argument.
void FillEcho(TParams& params) {
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(QStringLiteral("Hello"));
}

// Connecting and disconnecting stay outside the timed loop, so the figure covers building the
// parameters and the call itself. replyBytes sets both the size of the scripted reply and the byte
// count reported.
void SessionRoundTrip(benchmark::State& state, qsizetype replyBytes) {
    ScriptedServer server;
    // The handshake is scripted first because the session performs one on connecting; the raw
    // socket variant sends none and scripts none.
    server.AcceptHandshake().AnswerEveryRequest(
        ScriptedServer::EncodeReply({}, {}, QByteArray(replyBytes, 'x')));
    server.Start();
    TZQRWinsock session;
    const int handle =
        session.NetworkConnect(false, QStringLiteral("127.0.0.1"), server.Port(), 30);
    QString sec;
    QString app;
    for (auto _ : state) {
        TParams params;
        FillEcho(params);
        const QString data =
            session.tCall(handle, Echo, QStringLiteral("0"), &params, sec, app, 60);
        benchmark::DoNotOptimize(data.size());
    }
    // Only reply bytes count: 1000 iterations of a 5-byte reply report 5000 bytes.
    state.SetBytesProcessed(state.iterations() * replyBytes);
    session.NetworkDisconnect(handle);
}

void BM_EchoRoundTripSession(benchmark::State& state) {
    SessionRoundTrip(state, 5);
}

void BM_EchoRoundTripRawSocket(benchmark::State& state) {
    const QByteArray reply = ScriptedServer::EncodeReply({}, {}, "xxxxx");
    ScriptedServer server;
    server.AnswerEveryRequest(reply);
    server.Start();
    TParams params;
    FillEcho(params);
    // Encoded once ahead of the loop, so the raw figure holds socket calls and no encoding.
    const QByteArray request = BuildPar(0, Echo, QStringLiteral("0"), &params);

    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    // Without this, Nagle's algorithm could hold back a small request and distort the round-trip
    // time.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(server.Port()));
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    char buffer[32767];
    for (auto _ : state) {
        ::send(socket, request.constData(), static_cast<size_t>(request.size()), 0);
        // A reply may arrive in pieces, so reading goes on until a piece ends in the 0x04 byte.
        // Testing n <= 0 first keeps buffer[n - 1] in range, and the bound of 1000 reads ends a
        // round that never sees that byte.
        for (int round = 0; round < 1000; ++round) {
            const ssize_t n = ::recv(socket, buffer, sizeof(buffer), 0);
            if (n <= 0 || buffer[n - 1] == '\x04') {
                break;
            }
        }
    }
    ::close(socket);
}

void BM_LargeReplyRead(benchmark::State& state) {
    SessionRoundTrip(state, state.range(0));
}

BENCHMARK(BM_EchoRoundTripSession)->UseRealTime();
BENCHMARK(BM_EchoRoundTripRawSocket)->UseRealTime();
// 64 << 20 is 67108864 bytes (64 MiB); it reaches SessionRoundTrip through state.range(0).
BENCHMARK(BM_LargeReplyRead)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
