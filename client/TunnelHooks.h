#pragma once

#include <QString>
#include <functional>

class TRPCLinkor;

// Where the SSH tunnel plugs into connecting. The tunnel itself (command-line
// options, starting the SSH client, the process record) is installed here by
// the code that makes it; without it no options are read and a component that
// asks for a tunnel fails to connect with a message saying so.
struct TunnelHooks {
    // Reads the secure-connection options from the program's command line.
    std::function<void(TRPCLinkor& component)> ReadSecureOptions;
    // Starts the tunnel; sets address and port to connect to.
    std::function<void(TRPCLinkor& component, QString& address, int& port)> OpenSSHTunnel;
    // Whether a tunnel program is recorded.
    std::function<bool()> TunnelProgramRecorded;
    // Terminates the recorded tunnel program with the exit code.
    std::function<void(int exitCode)> TerminateTunnelProgram;
};

void InstallTunnelHooks(TunnelHooks hooks);
const TunnelHooks& CurrentTunnelHooks();

// The exit code given to a terminated tunnel program.
inline constexpr int TunnelTerminatedExitCode = 10;
