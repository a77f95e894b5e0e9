/*
 * Runs TLS through OpenSSL over sockets the caller owns and keeps each finished session in a map
 * by socket handle. BeginClient builds a Channel and parks it in pending; ContinueClient moves the
 * handshake on and, when it is done, shifts the Channel to channels, where Lookup finds it for
 * later sends and receives. StartClient drives those two steps against a deadline. An operation
 * that cannot go on at once reports what it wants, and WaitFor polls for it. channelsMutex guards
 * both maps, and the counter channelsChanged tells threads that a remembered look-up is stale.
 */
#include "linkor/wire/TlsChannel.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/SocketBio.h"

namespace TlsChannel {

namespace {
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
}  // namespace

// One TLS session on one socket. It owns the SSL but not the socket, which stays open when the
// Channel goes. Members are destroyed in reverse order, so ssl goes before the context it was made
// from.
struct Channel {
    SocketLayer::Handle socket = SocketLayer::InvalidHandle;
    std::shared_ptr<SSL_CTX> context;
    std::unique_ptr<SSL, SslFree> ssl;
};

namespace Detail {
std::atomic<int> channelCount{0};
std::atomic<std::uint64_t> channelsChanged{0};
}  // namespace Detail

namespace {

using SocketLayer::Clock;
using SocketLayer::Handle;

// A handshake under way, with the name its certificate must carry.
struct Pending {
    std::unique_ptr<Channel> channel;
    QString serverName;
};

// Guards channels and pending. A handle is in pending while its handshake runs and moves to
// channels when it is done, so Lookup never returns a half-finished session.
std::mutex channelsMutex;
std::unordered_map<Handle, std::unique_ptr<Channel>> channels;
std::unordered_map<Handle, Pending> pending;
using Detail::channelCount;

// Under channelsMutex: the channels changed, so every thread's remembered
// look-up is looked up again.
void ChannelsChanged() {
    channelCount.store(static_cast<int>(channels.size()), std::memory_order_release);
    Detail::channelsChanged.fetch_add(1, std::memory_order_release);
}

// The last look-up of this thread: a connection's calls ask for the same
// channel again and again, and need not take the lock each time.
struct RememberedLookup {
    Handle socket = SocketLayer::InvalidHandle;
    Channel* channel = nullptr;
    // The value of channelsChanged at the look-up. If it was 5 and End raises the counter to 6,
    // the entry no longer counts; this matters because the system may give a closed socket's
    // number to a new one.
    std::uint64_t asOf = 0;
};
thread_local RememberedLookup remembered;

// Whether a receive of this thread's channel may wait in the kernel for a
// slice; never while a send, a discard or a handshake reads.
thread_local bool receiveWaits = false;

// Sets receiveWaits for one scope. The destructor sets it to false, not to its earlier value, so
// these scopes must not be nested.
struct ReceiveWaits {
    explicit ReceiveWaits(bool waits) { receiveWaits = waits; }
    ~ReceiveWaits() { receiveWaits = false; }
    ReceiveWaits(const ReceiveWaits&) = delete;
    ReceiveWaits& operator=(const ReceiveWaits&) = delete;
};

// The BIO keeps the socket as an int, as OpenSSL does with a SOCKET.
Handle BioSocket(BIO* bio) {
    return SocketLayer::FromComponentHandle(BIO_get_fd(bio, nullptr));
}

// The socket's bytes go through the socket layer, so that a peer that went
// away gives an error instead of a SIGPIPE that ends the program.
int BioWrite(BIO* bio, const char* data, int size) {
    // SSL_get_error reads the retry flags to tell a socket that is merely full from a broken one.
    // A flag left over from the last call would make a real failure look like WANT_WRITE, so they
    // are cleared first.
    BIO_clear_retry_flags(bio);
    bool retry = false;
    const qsizetype n = SocketLayer::SendSome(BioSocket(bio), data, size, retry);
    if (retry) {
        BIO_set_retry_write(bio);
    }
    return static_cast<int>(n);
}

int BioRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    bool retry = false;
    // receiveWaits comes in through a thread-local because OpenSSL calls this function and its
    // signature has no room for it. An SSL_read outside a ReceiveWaits scope passes false here.
    const qsizetype n = SocketLayer::ReceiveSome(BioSocket(bio), data, size, receiveWaits, retry);
    if (retry) {
        BIO_set_retry_read(bio);
    }
    return static_cast<int>(n);
}

const BIO_METHOD* SocketMethod() {
    static BIO_METHOD* const method = MakeSocketBioMethod("linkor socket", BioWrite, BioRead);
    return method;
}

// Milliseconds for poll: -1 waits without limit, 0 only looks. Rounding up keeps 0.3 ms left from
// becoming 0, which would make WaitFor spin until the deadline. More than a minute is cut: with 90
// s left this gives 60000, and WaitFor comes back for the other 30000.
int PollTimeout(bool unbounded, Clock::time_point deadline) {
    if (unbounded) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
        return 0;
    }
    return left.count() > 60'000 ? 60'000 : static_cast<int>(left.count());
}

enum class Wait { Ready, TimedOut, Failed };

// Waits until the socket can do what the last TLS operation asked for.
Wait WaitFor(Handle socket, int sslError, bool unbounded, Clock::time_point deadline) {
    for (;;) {
        const SocketLayer::Readiness ready = SocketLayer::WaitReady(
            socket, sslError == SSL_ERROR_WANT_WRITE, PollTimeout(unbounded, deadline));
        if (ready == SocketLayer::Readiness::Failed) {
            return Wait::Failed;
        }
        if (ready == SocketLayer::Readiness::TimedOut) {
            if (unbounded || Clock::now() < deadline) {
                continue;
            }
            return Wait::TimedOut;
        }
        return Wait::Ready;
    }
}

QString OpenSslText(unsigned long error) {
    char text[256] = {};
    ERR_error_string_n(error, text, sizeof(text));
    return QString::fromLatin1(text);
}

// A length of 0 gives OpenSSL no passphrase, so loading an encrypted key fails with an error
// instead of a prompt.
int RefuseKeyPassphrase(char*, int, int, void*) {
    return 0;
}

// Returns an empty text on success and also when neither file is set, as a client certificate is
// optional. Just one of the two is reported as a problem. The pair is checked while the context is
// made, so a key of another certificate is reported before the handshake starts.
QString LoadClientCertificate(SSL_CTX* context, const TlsSettings& settings) {
    if (settings.clientCertificate.isEmpty() && settings.clientKey.isEmpty()) {
        return {};
    }
    if (settings.clientCertificate.isEmpty() || settings.clientKey.isEmpty()) {
        return QStringLiteral(
            "a client certificate needs both the machine settings \"TLSClientCertificate\" and "
            "\"TLSClientKey\"");
    }
    // A key behind a passphrase would make the library ask on the terminal.
    SSL_CTX_set_default_passwd_cb(context, RefuseKeyPassphrase);
    const QByteArray certificate = settings.clientCertificate.toLocal8Bit();
    const QByteArray key = settings.clientKey.toLocal8Bit();
    if (SSL_CTX_use_certificate_chain_file(context, certificate.constData()) != 1) {
        return QStringLiteral("the client certificate \"%1\" could not be read: %2")
            .arg(settings.clientCertificate, OpenSslText(ERR_get_error()));
    }
    if (SSL_CTX_use_PrivateKey_file(context, key.constData(), SSL_FILETYPE_PEM) != 1) {
        return QStringLiteral(
                   "the client key \"%1\" could not be read (keys behind a passphrase are not "
                   "supported): %2")
            .arg(settings.clientKey, OpenSslText(ERR_get_error()));
    }
    if (SSL_CTX_check_private_key(context) != 1) {
        return QStringLiteral("the client key \"%1\" does not belong to the certificate \"%2\"")
            .arg(settings.clientKey, settings.clientCertificate);
    }
    return {};
}

QString MakeContext(std::shared_ptr<SSL_CTX>& made, const TlsSettings& settings) {
    made.reset(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX* context = made.get();
    if (!context) {
        return QStringLiteral("the TLS library could not start: %1")
            .arg(OpenSslText(ERR_get_error()));
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A record's header and body in one receive, and what follows it too.
    SSL_CTX_set_read_ahead(context, 1);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context);
    if (!settings.caFile.isEmpty()) {
        const QByteArray file = settings.caFile.toLocal8Bit();
        if (SSL_CTX_load_verify_locations(context, file.constData(), nullptr) != 1) {
            return QStringLiteral(
                       "the CA file \"%1\" (machine setting \"TLSCAFile\") could not "
                       "be read: %2")
                .arg(settings.caFile, OpenSslText(ERR_get_error()));
        }
    }
    return LoadClientCertificate(context, settings);
}

// What a context is made from: the settings' files, each with the time it
// was last changed, so that a file replaced on disk is read again.
QString ContextKey(const TlsSettings& settings) {
    // Each file adds two lines, its name and then time/size; an unset file adds two empty ones, so
    // the same name used as CA file and as key gives different keys. enabled and peerName are left
    // out because MakeContext does not use them.
    QString key;
    for (const QString& file : {settings.caFile, settings.clientCertificate, settings.clientKey}) {
        const QFileInfo info(file);
        key += file + u'\n' +
               (file.isEmpty() ? QString()
                               : QString::number(info.lastModified().toMSecsSinceEpoch()) + u'/' +
                                     QString::number(info.size())) +
               u'\n';
    }
    return key;
}

// Contexts made once for each distinct setting and kept: loading the
// system's CAs takes tens of milliseconds, far more than the handshake. A
// context that failed is not kept, so a corrected file is read next time.
constexpr std::size_t MaxKeptContexts = 8;
std::mutex contextsMutex;
std::vector<std::pair<QString, std::shared_ptr<SSL_CTX>>> contexts;  // the newest last

QString KeptContext(std::shared_ptr<SSL_CTX>& context, const TlsSettings& settings) {
    const QString key = ContextKey(settings);
    // Held while a context is made as well, so two connections with the same new settings load the
    // CAs once: the second waits and finds the first one's context.
    std::lock_guard lock(contextsMutex);
    for (const auto& [kept, made] : contexts) {
        if (kept == key) {
            context = made;
            return {};
        }
    }
    if (QString problem = MakeContext(context, settings); !problem.isEmpty()) {
        context.reset();
        return problem;
    }
    if (contexts.size() == MaxKeptContexts) {
        // Drops the context made longest ago, even if it was used a moment before. Channels made
        // from it keep working through their own shared_ptr.
        contexts.erase(contexts.begin());
    }
    contexts.emplace_back(key, context);
    return {};
}

// Names the certificate must carry: an address literal is checked as an IP
// address, anything else as a DNS name (and sent as the server name).
QString ExpectServerName(SSL* ssl, const QString& serverName) {
    QString name = serverName.trimmed();
    // An IPv6 literal may come in brackets; they are stripped so that the bare address is parsed
    // and compared. An address goes into the verify parameters alone, and no server name is sent
    // for it.
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) {
        name = name.mid(1, name.size() - 2);
    }
    const QByteArray bytes = name.toUtf8();
    QHostAddress address;
    if (address.setAddress(name)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), bytes.constData()) != 1) {
            return QStringLiteral("\"%1\" cannot be checked against a certificate").arg(name);
        }
        return {};
    }
    if (SSL_set_tlsext_host_name(ssl, bytes.constData()) != 1 ||
        SSL_set1_host(ssl, bytes.constData()) != 1) {
        return QStringLiteral("\"%1\" cannot be checked against a certificate").arg(name);
    }
    return {};
}

QString HandshakeFailure(SSL* ssl, int sslError, const QString& serverName) {
    // The verify result is asked first because it names the cause, where the error queue would
    // only say that verification failed. It stays X509_V_OK when the handshake broke before a
    // certificate was checked, and then the queue and sslError decide.
    const long verified = SSL_get_verify_result(ssl);
    if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH) {
        return QStringLiteral("the server's certificate was not issued for \"%1\"").arg(serverName);
    }
    if (verified != X509_V_OK) {
        return QStringLiteral(
                   "the server's certificate is not trusted (%1); its CA must be among the "
                   "system's or in the file the machine setting \"TLSCAFile\" names")
            .arg(QString::fromLatin1(X509_verify_cert_error_string(verified)));
    }
    const unsigned long error = ERR_peek_last_error();
    if (ERR_GET_LIB(error) == ERR_LIB_SSL) {
        const int reason = ERR_GET_REASON(error);
        if (reason == SSL_R_WRONG_VERSION_NUMBER || reason == SSL_R_PACKET_LENGTH_TOO_LONG ||
            reason == SSL_R_UNEXPECTED_EOF_WHILE_READING || reason == SSL_R_UNSUPPORTED_PROTOCOL) {
            return QStringLiteral("the server does not speak TLS on this port (%1)")
                .arg(OpenSslText(error));
        }
        if (reason == SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED ||
            reason == SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE ||
            reason == SSL_R_SSLV3_ALERT_BAD_CERTIFICATE) {
            return QStringLiteral(
                       "the server refused the handshake (%1); it may want a client certificate "
                       "(machine settings \"TLSClientCertificate\" and \"TLSClientKey\")")
                .arg(OpenSslText(error));
        }
    }
    if (sslError == SSL_ERROR_SYSCALL || sslError == SSL_ERROR_ZERO_RETURN) {
        return QStringLiteral(
            "the server closed the connection during the TLS handshake; it "
            "may not speak TLS on this port");
    }
    return QStringLiteral("the TLS handshake failed: %1").arg(OpenSslText(error));
}

}  // namespace

// Prepares a handshake without sending anything. The steps before the lock work on a local
// Channel, so returning early frees all that was made for it, and the socket is switched to
// non-blocking only after the other steps succeeded.
QString BeginClient(Handle socket, const TlsSettings& settings, const QString& serverName) {
    ERR_clear_error();
    auto channel = std::make_unique<Channel>();
    channel->socket = socket;
    if (QString problem = KeptContext(channel->context, settings); !problem.isEmpty()) {
        return problem;
    }
    channel->ssl.reset(SSL_new(channel->context.get()));
    SSL* ssl = channel->ssl.get();
    BIO* bio = ssl ? BIO_new(SocketMethod()) : nullptr;
    if (!bio) {
        return QStringLiteral("the TLS library could not start: %1")
            .arg(OpenSslText(ERR_get_error()));
    }
    // BIO_NOCLOSE: freeing the BIO leaves the socket open. SSL_set_bio then takes ownership of the
    // BIO, one reference for both directions, so it must not be freed here.
    BIO_set_fd(bio, SocketLayer::ComponentHandle(socket), BIO_NOCLOSE);
    SSL_set_bio(ssl, bio, bio);
    if (QString problem = ExpectServerName(ssl, serverName); !problem.isEmpty()) {
        return problem;
    }
    // Every operation on the channel waits with poll against its own deadline.
    if (!SocketLayer::SetNonBlocking(socket)) {
        return QStringLiteral("the TLS handshake could not start: %1")
            .arg(SocketLayer::LastSystemErrorText());
    }
    std::lock_guard lock(channelsMutex);
    pending[socket] = Pending{std::move(channel), serverName};
    return {};
}

Handshake ContinueClient(Handle socket, QString& problem) {
    // Held during SSL_connect too; as the socket is non-blocking, that returns rather than waiting
    // for the peer.
    std::lock_guard lock(channelsMutex);
    const auto found = pending.find(socket);
    if (found == pending.end()) {
        problem = QStringLiteral("the TLS handshake was given up");
        return Handshake::Failed;
    }
    SSL* ssl = found->second.channel->ssl.get();
    const int result = SSL_connect(ssl);
    if (result == 1) {
        // Comes before the channel is published, so that a failure here leaves no channel behind
        // for the socket.
        if (!SocketLayer::ResumeBlocking(socket)) {
            problem = QStringLiteral("the TLS handshake could not finish: %1")
                          .arg(SocketLayer::LastSystemErrorText());
            pending.erase(found);
            return Handshake::Failed;
        }
        channels[socket] = std::move(found->second.channel);
        pending.erase(found);
        ChannelsChanged();
        return Handshake::Done;
    }
    const int sslError = SSL_get_error(ssl, result);
    if (sslError == SSL_ERROR_WANT_READ) {
        return Handshake::WantRead;
    }
    if (sslError == SSL_ERROR_WANT_WRITE) {
        return Handshake::WantWrite;
    }
    problem = HandshakeFailure(ssl, sslError, found->second.serverName);
    pending.erase(found);
    return Handshake::Failed;
}

void AbandonClient(Handle socket) {
    std::lock_guard lock(channelsMutex);
    pending.erase(socket);
}

QString TimedOutProblem() {
    return QStringLiteral(
        "the server did not finish the TLS handshake in time; it may not speak TLS on this port");
}

QString StartClient(Handle socket, const TlsSettings& settings, const QString& serverName,
                    Clock::time_point deadline) {
    if (QString problem = BeginClient(socket, settings, serverName); !problem.isEmpty()) {
        return problem;
    }
    for (;;) {
        QString problem;
        const Handshake step = ContinueClient(socket, problem);
        if (step == Handshake::Done || step == Handshake::Failed) {
            return problem;
        }
        const Wait wait = WaitFor(
            socket, step == Handshake::WantWrite ? SSL_ERROR_WANT_WRITE : SSL_ERROR_WANT_READ,
            false, deadline);
        // ContinueClient drops the pending entry itself when it reports Done or Failed. After a
        // wait that expired or failed the entry is still there and must be abandoned, or it would
        // keep the SSL alive.
        if (wait == Wait::TimedOut) {
            AbandonClient(socket);
            return TimedOutProblem();
        }
        if (wait == Wait::Failed) {
            AbandonClient(socket);
            return QStringLiteral("the TLS handshake failed: %1")
                .arg(SocketLayer::LastSystemErrorText());
        }
    }
}

namespace Detail {

// Answers from this thread's memory when both socket and counter match; else the map is asked
// under the lock. A null result is remembered as well, so sockets without TLS also skip the lock.
Channel* Lookup(Handle socket) {
    const std::uint64_t now = channelsChanged.load(std::memory_order_acquire);
    if (remembered.socket == socket && remembered.asOf == now) {
        return remembered.channel;
    }
    std::lock_guard lock(channelsMutex);
    const auto found = channels.find(socket);
    // The counter is read again under the lock. It changes only there, so asOf belongs to the
    // state of the map just seen, even if a change came after the first load.
    remembered = {socket, found == channels.end() ? nullptr : found->second.get(),
                  channelsChanged.load(std::memory_order_relaxed)};
    return remembered.channel;
}

}  // namespace Detail

// True once OpenSSL has taken all of bytes: without partial writes enabled, a positive result
// covers the whole buffer. A retry must repeat the same buffer and length, which the loop does. No
// deadline applies, and a failed wait or a TLS error is reported as ConnectionReset.
bool Send(Channel& channel, const QByteArray& bytes) {
    // SSL_write is not meant to be called with zero bytes, so an empty request counts as sent.
    if (bytes.isEmpty()) {
        return true;
    }
    SSL* ssl = channel.ssl.get();
    for (;;) {
        const int result = SSL_write(ssl, bytes.constData(), static_cast<int>(bytes.size()));
        if (result > 0) {
            return true;
        }
        const int sslError = SSL_get_error(ssl, result);
        if ((sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) ||
            WaitFor(channel.socket, sslError, true, {}) != Wait::Ready) {
            SocketLayer::SetLastSocketError(SocketCode::ConnectionReset);
            return false;
        }
    }
}

// Returns the number of bytes read, 0 when the peer has closed, or -1 on a time-out or failure.
// The count may be less than size, so a caller that needs more must call again.
qsizetype Receive(Channel& channel, char* buffer, qsizetype size, bool unbounded,
                  Clock::time_point deadline) {
    SSL* ssl = channel.ssl.get();
    const int wanted = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    for (;;) {
        const bool waits = SocketLayer::ReceiveMayWait(unbounded, deadline);
        int result = 0;
        {
            const ReceiveWaits scope(waits);
            result = SSL_read(ssl, buffer, wanted);
        }
        if (result > 0) {
            return result;
        }
        const int sslError = SSL_get_error(ssl, result);
        if (sslError == SSL_ERROR_ZERO_RETURN) {
            return 0;
        }
        // The next round asks ReceiveMayWait again; once it says no, a read without bytes goes on
        // to WaitFor, which checks the deadline.
        if (sslError == SSL_ERROR_WANT_READ && waits) {
            continue;  // a slice passed without bytes
        }
        if (sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE) {
            const Wait wait = WaitFor(channel.socket, sslError, unbounded, deadline);
            if (wait == Wait::Ready) {
                continue;
            }
            if (wait == Wait::TimedOut) {
                SocketLayer::SetLastSocketError(SocketCode::TimedOut);
            }
            return -1;
        }
        // A peer that drops the connection without the TLS good-bye has
        // closed it all the same.
        const unsigned long error = ERR_peek_last_error();
        if (sslError == SSL_ERROR_SYSCALL ||
            ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            // The queue belongs to the thread and SSL_get_error looks at it: an entry left here
            // could make a later call on another channel look failed.
            ERR_clear_error();
            return 0;
        }
        ERR_clear_error();
        SocketLayer::SetLastSocketError(SocketCode::ConnectionReset);
        return -1;
    }
}

void DiscardPending(Channel& channel) {
    SSL* ssl = channel.ssl.get();
    // Mostly nothing is there: the look costs one system call and no TLS.
    if (SSL_has_pending(ssl) != 1 && !SocketLayer::BytesWaiting(channel.socket)) {
        return;
    }
    char buffer[4096];
    // Bounded: stale bytes are a fault of the server, not a stream to follow.
    for (int round = 0; round < 64; ++round) {
        const int result = SSL_read(ssl, buffer, sizeof(buffer));
        if (result <= 0) {
            ERR_clear_error();
            return;
        }
    }
}

void End(Handle socket) {
    if (channelCount.load(std::memory_order_acquire) == 0) {
        return;
    }
    // Declared outside the locked block so that the channel outlives it: the good-bye is written
    // and the SSL freed with the lock released.
    std::unique_ptr<Channel> channel;
    {
        std::lock_guard lock(channelsMutex);
        const auto found = channels.find(socket);
        if (found == channels.end()) {
            return;
        }
        channel = std::move(found->second);
        channels.erase(found);
        ChannelsChanged();
    }
    // Called once, this sends the close notice without waiting for the peer's. The socket must
    // still be open, as the BIO writes to it.
    SSL_shutdown(channel->ssl.get());
    ERR_clear_error();
}

}  // namespace TlsChannel
