/*
 * Picks the TLS settings for a connection: a set stored for the process wins as a whole, otherwise
 * the registry is read anew on each call, so a changed machine setting takes effect without a
 * restart.
 */
#include "linkor/wire/TlsSettings.h"

#include "linkor/base/MFunStr.h"

namespace {

const QString MachineKey = QStringLiteral("Software\\Mervo\\Linkor");

std::optional<TlsSettings>& ProcessSettings() {
    static std::optional<TlsSettings> settings;
    return settings;
}

}  // namespace

TlsSettings ReadTlsMachineSettings() {
    const auto read = [](const char* name) {
        return ReadRegistryString(RegistryRoot::LocalMachine, MachineKey, QString::fromLatin1(name))
            .trimmed();
    };
    TlsSettings settings;
    // Only "1", after trimming, turns TLS on. peerName has no machine setting and stays empty.
    settings.enabled = read("UseTLS") == QLatin1String("1");
    settings.caFile = read("TLSCAFile");
    settings.clientCertificate = read("TLSClientCertificate");
    settings.clientKey = read("TLSClientKey");
    return settings;
}

TlsSettings ActiveTlsSettings() {
    return ProcessSettings() ? *ProcessSettings() : ReadTlsMachineSettings();
}

void SetProcessTlsSettings(std::optional<TlsSettings> settings) {
    ProcessSettings() = std::move(settings);
}
