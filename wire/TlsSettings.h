#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <optional>

// How the connection to the server is encrypted. Off unless a machine setting
// or the program turns it on; the server's certificate is always verified.
struct LINKOR_EXPORT TlsSettings {
    bool enabled = false;
    // A PEM file of CA certificates trusted besides the system's.
    QString caFile;
    // A PEM certificate chain and its key, for servers that ask for one.
    QString clientCertificate;
    QString clientKey;
    // The name the server's certificate must carry; empty: the address
    // connected to. Through a tunnel that address is the tunnel's loopback
    // end, so the server's own name goes here.
    QString peerName;
};

// The machine settings "UseTLS" ("1" turns it on), "TLSCAFile",
// "TLSClientCertificate" and "TLSClientKey" under HKEY_LOCAL_MACHINE
// "Software\Mervo\Linkor".
LINKOR_EXPORT TlsSettings ReadTlsMachineSettings();

// The settings a new connection uses unless its component has its own: the
// program's when it set them, else the machine settings as they are now.
LINKOR_EXPORT TlsSettings ActiveTlsSettings();
LINKOR_EXPORT void SetProcessTlsSettings(std::optional<TlsSettings> settings);
