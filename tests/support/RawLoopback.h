// Plain POSIX sockets on 127.0.0.1, for tests and benchmarks that drive the
// bytes by hand beside the socket layer they check. Not built on Windows.
#pragma once

// A socket connected to 127.0.0.1:`port`, small writes sent at once
// (TCP_NODELAY); -1 when the connect failed.
int ConnectToLoopback(int port);

// A socket listening on 127.0.0.1 at a port the system picks, which `port`
// is set to; -1 when it could not be made.
int ListenOnLoopback(int& port, int backlog = 1);
