#pragma once

// A listening socket on 127.0.0.1 at a port the system picks, for one
// client: the descriptor and its port, or -1.
int ListenOnLoopback(int& port);
