#pragma once

class TRPCLinkor;

// The process-wide table of open connections: which components use which
// socket. A second component rides on a socket already open; the last one
// to leave closes it. Touched only from the user-interface thread.
namespace SharedConnections {

// Adds an entry; raises 20005 through the component's transport when the
// table cannot be made.
void Add(int socket, TRPCLinkor& component);
// Removes the component's entry; true when another entry uses the same socket.
bool Remove(const TRPCLinkor& component, int socket);
// The number of entries for a socket.
int UsersOf(int socket);
// The table exists only while it holds entries.
bool TableExists();

}  // namespace SharedConnections
