#pragma once

#include <QStringList>

class TRPCLinkor;

// Reads the secure-connection options (SSH, PLINK, SSHPORT=, SSHUSER=, SSHPW=,
// SSHHIDE) into the component, from the arguments it was handed or else from
// the program's own command line after the program's name. The scan stops at
// the first empty argument. IPsecSecurity is left to the tunnel, so that a
// connect again to the same server keeps it.
void ReadSecureOptions(TRPCLinkor& component);
void ReadSecureOptions(TRPCLinkor& component, const QStringList& arguments);
