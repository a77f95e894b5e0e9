/*
 * Reads the token service's address and TLS files from the registry settings. GetSTSServer and
 * TokenServiceConfigured read the same first value, of the form name=address.
 */
#include "linkor/token/TokenServiceSettings.h"

#include "linkor/base/MFunStr.h"

QString GetSTSServer() {
    QStringList values;
    ReadRegistryValues(RegistryRoot::LocalMachine, TokenServiceKey::Service, values);
    if (values.isEmpty()) {
        // The key is there but names no service: nothing to ask.
        return QString();
    }
    const QString address = GetPiece(values.first(), QStringLiteral("="), 2);
    // A value without an address gives the default here, yet TokenServiceConfigured counts it as
    // not configured.
    return address.isEmpty() ? DefaultTokenServiceAddress : address;
}

bool TokenServiceConfigured() {
    QStringList values;
    ReadRegistryValues(RegistryRoot::LocalMachine, TokenServiceKey::Service, values);
    // value(0) gives an empty string for an empty list.
    return !GetPiece(values.value(0), QStringLiteral("="), 2).isEmpty();
}

TokenServiceTls ReadTokenServiceTls() {
    // The CA file is the machine's setting, the certificate and key the user's.
    return {ReadRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Tls,
                               TokenServiceKey::CAFile),
            ReadRegistryString(RegistryRoot::CurrentUser, TokenServiceKey::Tls,
                               TokenServiceKey::CertificateFile),
            ReadRegistryString(RegistryRoot::CurrentUser, TokenServiceKey::Tls,
                               TokenServiceKey::KeyFile)};
}
