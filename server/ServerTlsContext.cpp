/*
 * Rebuilds a Qt TLS configuration as an OpenSSL context by passing certificates and key through
 * PEM text in memory. The leaf goes in first, then the rest of the chain, then the key, which is
 * checked against the leaf, and last the client CAs. Each failure returns null, and the shared
 * pointer frees the half-built context.
 */
#include "linkor/server/ServerTlsContext.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QSslCertificate>
#include <QSslKey>

namespace {

// Takes the oldest error off this thread's OpenSSL queue, which is why the queue is cleared before
// the context is built: a leftover error would be reported instead.
QString OpenSslText() {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof(text));
    return QString::fromLatin1(text);
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// The BIO reads the bytes in place without copying them, so `pem` must outlive it. Callers
// therefore keep the PEM in a named local.
std::unique_ptr<BIO, BioFree> MemoryOf(const QByteArray& pem) {
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(pem.constData(), int(pem.size())));
}

// The caller owns the returned certificate and must free it; null means the PEM could not be read.
X509* CertificateOf(const QSslCertificate& certificate) {
    const QByteArray pem = certificate.toPem();
    const auto bio = MemoryOf(pem);
    return bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
}

}  // namespace

std::shared_ptr<SSL_CTX> MakeServerTlsContext(const QSslConfiguration& configuration,
                                              QString& error) {
    ERR_clear_error();
    std::shared_ptr<SSL_CTX> made(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    SSL_CTX* context = made.get();
    if (!context) {
        error = QStringLiteral("the TLS library could not start: %1").arg(OpenSslText());
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A record's header and body in one receive; a reply that the socket
    // takes only in part goes on from where it stopped.
    SSL_CTX_set_read_ahead(context, 1);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE);
    const QList<QSslCertificate> chain = configuration.localCertificateChain();
    if (chain.isEmpty()) {
        error = QStringLiteral("the TLS settings have no certificate");
        return nullptr;
    }
    X509* leaf = CertificateOf(chain.first());
    // The context takes its own reference to the leaf, so ours is released on success and on
    // failure. X509_free accepts null.
    if (!leaf || SSL_CTX_use_certificate(context, leaf) != 1) {
        X509_free(leaf);
        error = QStringLiteral("the server certificate cannot be used: %1").arg(OpenSslText());
        return nullptr;
    }
    X509_free(leaf);
    // Starts at 1 because entry 0 is the leaf set above.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        X509* link = CertificateOf(chain.at(i));
        // The context takes the link over when it is added.
        if (!link || SSL_CTX_add_extra_chain_cert(context, link) != 1) {
            // Still ours here, since ownership passes only when the add succeeds.
            X509_free(link);
            error = QStringLiteral("the server certificate chain cannot be used: %1")
                        .arg(OpenSslText());
            return nullptr;
        }
    }
    const QByteArray keyPem = configuration.privateKey().toPem();
    const auto keyBio = MemoryOf(keyPem);
    EVP_PKEY* key =
        keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr;
    // The check needs the leaf already in the context, as it compares the key with that
    // certificate.
    if (!key || SSL_CTX_use_PrivateKey(context, key) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        EVP_PKEY_free(key);
        error = QStringLiteral("the server key cannot be used with its certificate: %1")
                    .arg(OpenSslText());
        return nullptr;
    }
    EVP_PKEY_free(key);
    if (configuration.peerVerifyMode() == QSslSocket::VerifyPeer) {
        X509_STORE* store = SSL_CTX_get_cert_store(context);
        STACK_OF(X509_NAME)* names = sk_X509_NAME_new_null();
        for (const QSslCertificate& authority : configuration.caCertificates()) {
            X509* certificate = CertificateOf(authority);
            if (!certificate || X509_STORE_add_cert(store, certificate) != 1) {
                X509_free(certificate);
                sk_X509_NAME_pop_free(names, X509_NAME_free);
                error = QStringLiteral("a client CA cannot be used: %1").arg(OpenSslText());
                return nullptr;
            }
            // The subject name belongs to the certificate, which is freed next, so the list needs
            // its own copy.
            sk_X509_NAME_push(names, X509_NAME_dup(X509_get_subject_name(certificate)));
            X509_free(certificate);
        }
        // The context now owns `names`; only the failure path above frees the list.
        SSL_CTX_set_client_CA_list(context, names);
        // SSL_VERIFY_PEER alone would still let in a client that sends no certificate; the second
        // flag ends that handshake.
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    return made;
}
