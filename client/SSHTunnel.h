#pragma once

#include <QString>

class TRPCLinkor;

// The machine settings of the tunnel, under HKEY_LOCAL_MACHINE
// "Software\Mervo\Linkor": the SSH server's host key fingerprints that plink
// accepts (";" between several; empty: only keys PuTTY already stores), and
// the SSH server's port (empty: the client's default, 22).
inline const QString SSHHostKeySetting = QStringLiteral("SSHHostKey");
inline const QString SSHServerPortSetting = QStringLiteral("SSHServerPort");

// Starts the SSH client for the component's UseSecureConnection with a local
// forward to Server at ListenerPort, prompting for a missing user name (and,
// for plink, password) through the sign-on's user interface, and waits until
// the forward accepts a connection, at most 5000 ms. Sets address and port to
// the forward's loopback end. A tunnel that cannot be made (a client that
// cannot start or ends during the wait, settings it cannot use) raises
// ELinkorError with the reason.
void OpenSSHTunnel(TRPCLinkor& component, QString& address, int& port);
