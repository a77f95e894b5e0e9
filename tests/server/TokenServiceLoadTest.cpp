// The demo token service beside connections that never start TLS: they are
// counted per address and dropped at the handshake limit, and a good request
// is answered while they are still held. It ends cleanly on SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <string>
#include <vector>

#include "linkor/server/sts/TokenService.h"
#include "linkor/token/ZQRFedo.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/token/TestPki.h"
#include "tests/token/TokenServiceProcess.h"

using namespace std::chrono_literals;

namespace {

constexpr int CloseLimitMs = 30000;

// A TCP connection from `from` (a loopback address) that sends nothing.
class IdleConnection {
  public:
    IdleConnection(int port, const std::string& from) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 &&
                     ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }
    ~IdleConnection() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;

    bool Connected() const { return connected_; }
    // Whether the service has closed it, waiting at most `ms` for that.
    bool ClosedWithin(int ms) const {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, ms) <= 0) {
            return false;
        }
        char byte = 0;
        return ::recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string Loopback(int c, int d) {
    return "127.0." + std::to_string(c) + "." + std::to_string(d);
}

class TokenServiceUnderLoad : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pki_.Valid()) << pki_.Error().toStdString();
        ASSERT_TRUE(service_.Start(pki_)) << service_.Error().toStdString();
        ProvisionTokenClient(service_.Url(), pki_.CaFile(), pki_.ClientCertificate("jdoe"),
                             pki_.ClientKey("jdoe"));
    }

    RegistrySandbox registry_;
    TestPki pki_;
    TokenServiceProcess service_;
};

TEST_F(TokenServiceUnderLoad, AnswersAGoodRequestWhileSilentConnectionsAreHeld) {
    constexpr int Addresses = 10;
    std::vector<std::unique_ptr<IdleConnection>> silent;
    for (int i = 0; i < Addresses * TokenService::MaxConnectionsPerAddress; ++i) {
        silent.push_back(
            std::make_unique<IdleConnection>(service_.Port(), Loopback(9, 1 + i % Addresses)));
        ASSERT_TRUE(silent.back()->Connected());
    }
    const TZQRFedoToken holder(nullptr, 20s);
    EXPECT_FALSE(holder.FedoToken().isEmpty());
    int held = 0;
    for (const auto& connection : silent) {
        held += connection->ClosedWithin(0) ? 0 : 1;
    }
    EXPECT_EQ(held, static_cast<int>(silent.size()))
        << "the answer came before the silent connections' handshake limit";
}

TEST_F(TokenServiceUnderLoad, CountsConnectionsPerAddressAndDropsThoseWithoutAHandshake) {
    constexpr int Extra = 4;
    std::vector<std::unique_ptr<IdleConnection>> connections;
    for (int i = 0; i < TokenService::MaxConnectionsPerAddress + Extra; ++i) {
        connections.push_back(std::make_unique<IdleConnection>(service_.Port(), Loopback(9, 20)));
        ASSERT_TRUE(connections.back()->Connected());
    }
    for (int i = TokenService::MaxConnectionsPerAddress; i < static_cast<int>(connections.size());
         ++i) {
        EXPECT_TRUE(connections[static_cast<std::size_t>(i)]->ClosedWithin(CloseLimitMs))
            << "connection " << i << " is past the address's share";
    }
    for (int i = 0; i < TokenService::MaxConnectionsPerAddress; ++i) {
        EXPECT_FALSE(connections[static_cast<std::size_t>(i)]->ClosedWithin(0))
            << "connection " << i << " is within the share";
    }
    IdleConnection other(service_.Port(), Loopback(9, 21));
    EXPECT_FALSE(other.ClosedWithin(0)) << "another address has a share of its own";
    const QDeadlineTimer limit(CloseLimitMs);
    for (int i = 0; i < TokenService::MaxConnectionsPerAddress; ++i) {
        EXPECT_TRUE(connections[static_cast<std::size_t>(i)]->ClosedWithin(
            static_cast<int>(limit.remainingTime())))
            << "connection " << i << " never started TLS";
    }
}

TEST_F(TokenServiceUnderLoad, EndsCleanlyOnSigterm) {
    EXPECT_TRUE(service_.Stop());
}

}  // namespace
