// The federated token as outside input: the client picks the attributes out
// of whatever the token service answered, and the demo server checks
// whatever token a client presents. Neither may crash, hang or accept a
// token it did not sign.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "linkor/server/sts/SamlAssertion.h"
#include "linkor/token/FedoAttributes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString token =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    qsizetype seen = 0;
    for (const QString& marker : {FedoMarker::ADUPN, FedoMarker::LogonName, FedoMarker::SECID}) {
        seen += ExtractFedoAttribute(token, marker).size();
    }
    const QByteArray key(32, 'k');
    QString reason;
    const auto verified = SamlAssertion::Verify(token, key, 1'800'000'000, reason);
    // Forging an HMAC by chance is not a thing a fuzzer finds; if it does,
    // the check is broken.
    if (verified || (seen < 0)) {
        std::abort();
    }
    return 0;
}
