// The token request against the real demo token service: the client
// certificate names the identity, and the token carries it, signed.
#include <gtest/gtest.h>

#include <QDateTime>

#include "linkor/base/MFunStr.h"
#include "linkor/server/sts/SamlAssertion.h"
#include "linkor/token/TokenServiceSettings.h"
#include "linkor/token/ZQRFedo.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/token/TestPki.h"
#include "tests/token/TokenServiceProcess.h"

using namespace std::chrono_literals;

namespace {

// The service is shared by the suite, while each test gets its own registry, provisioned for jdoe.
class DemoTokenService : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        pki = std::make_unique<TestPki>(QStringList{"jdoe", "mallory"});
        ASSERT_TRUE(pki->Valid()) << pki->Error().toStdString();
        service = std::make_unique<TokenServiceProcess>();
        ASSERT_TRUE(service->Start(*pki)) << service->Error().toStdString();
    }
    static void TearDownTestSuite() {
        service.reset();
        pki.reset();
    }
    void SetUp() override {
        // If the PKI is not valid, the suite set-up ends before making the service, and Provision
        // would follow a null pointer.
        ASSERT_TRUE(service);
        Provision(QStringLiteral("jdoe"));
    }
    // A second call replaces the identity that SetUp provisioned.
    void Provision(const QString& name) {
        ProvisionTokenClient(service->Url(), pki->CaFile(), pki->ClientCertificate(name),
                             pki->ClientKey(name));
    }

    static std::unique_ptr<TestPki> pki;
    static std::unique_ptr<TokenServiceProcess> service;
    RegistrySandbox registry;
};

std::unique_ptr<TestPki> DemoTokenService::pki;
std::unique_ptr<TokenServiceProcess> DemoTokenService::service;

TEST_F(DemoTokenService, AnswersWithASignedTokenForTheCertificatesIdentity) {
    const TZQRFedoToken holder(nullptr, 20s);
    ASSERT_FALSE(holder.FedoToken().isEmpty());
    EXPECT_EQ(holder.FedoADUPN(), QStringLiteral("jdoe@auth.qvn.sample"));
    EXPECT_EQ(holder.FedoLogonName(), QStringLiteral("JDOE"));
    EXPECT_EQ(holder.FedoSECID(), QStringLiteral("S-1-5-21-3623811015-3361044348-30300820-1013"));

    QString reason;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Uses the key the service was started with, so success shows that the service signed this
    // very token.
    const auto verified = SamlAssertion::Verify(holder.FedoToken(), pki->SigningKey(), now, reason);
    ASSERT_TRUE(verified) << reason.toStdString();
    EXPECT_EQ(verified->identity.secid, holder.FedoSECID());
    EXPECT_GT(verified->notOnOrAfter, now);
    // The token was issued no later than now, so its end lies at most its 300 seconds plus the
    // allowed clock skew ahead.
    EXPECT_LE(verified->notOnOrAfter, now + 300 + SamlAssertion::ClockSkewSeconds);
    EXPECT_FALSE(SamlAssertion::Verify(holder.FedoToken(), QByteArray(64, 'k'), now, reason))
        << "another key does not verify it";
}

TEST_F(DemoTokenService, GivesNothingWithoutAClientCertificate) {
    // Empties the certificate and key but leaves the address and CA, so the missing client
    // certificate is the one difference from the test above.
    WriteRegistryString(RegistryRoot::CurrentUser, TokenServiceKey::Tls,
                        TokenServiceKey::CertificateFile, QString());
    WriteRegistryString(RegistryRoot::CurrentUser, TokenServiceKey::Tls, TokenServiceKey::KeyFile,
                        QString());
    EXPECT_TRUE(TZQRFedoToken(nullptr, 20s).FedoToken().isEmpty());
}

TEST_F(DemoTokenService, GivesNothingForACertificateThatNamesNoKnownIdentity) {
    // This certificate comes from the same PKI as jdoe's, so it is the unknown name, not the
    // issuer, that leaves the token empty.
    Provision(QStringLiteral("mallory"));
    EXPECT_TRUE(TZQRFedoToken(nullptr, 20s).FedoToken().isEmpty());
}

}  // namespace
