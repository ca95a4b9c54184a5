// TCP sockets: clients, and listeners on the loopback address. Every socket
// is non-blocking from the start: waiting is done with SocketSelect, so no
// call can hold the game longer than it asks.
#ifndef QUERN_PLATFORM_SOCKET_H
#define QUERN_PLATFORM_SOCKET_H

#include "Prelude.h"

namespace Platform {

typedef int SocketHandle;
const SocketHandle InvalidSocket = -1;

// Results of SocketSend and SocketReceive other than a byte count; a
// receive of 0 means the peer closed the connection.
const long SocketError = -1;
const long SocketWouldBlock = -2;

enum class ConnectStatus {
    Connected,
    // The host name did not resolve; see resolveError.
    NotResolved,
    // No address accepted the connection.
    Failed,
    TimedOut,
};

// How a connect waits for its socket: as SocketSelect, where a negative
// result (an error, or a caller that gives up) ends the attempt.
typedef int (*SocketAwait)(SocketHandle socket, bool read, bool write, int timeoutMs);
// Resolves host (any address family, stream sockets) and connects to the
// first address that accepts, all within timeoutMs (negative: no limit).
// On success *out is the connected socket, still non-blocking. When the
// name does not resolve, *resolveError is the resolver's message. Waits
// through await (SocketSelect by default).
ConnectStatus SocketConnect(const char* host, int port, int timeoutMs, SocketHandle* out,
                            const char** resolveError, SocketAwait await = nullptr);
// Sends without raising SIGPIPE: the bytes taken, SocketWouldBlock or
// SocketError.
long SocketSend(SocketHandle socket, const void* data, size_t length);
// The bytes read, 0 when the peer has closed, SocketWouldBlock or SocketError.
long SocketReceive(SocketHandle socket, void* buffer, size_t length);
// Waits up to timeoutMs (negative: no limit) until the socket is readable,
// or writable when asked. 1 when it is, 0 on timeout or a signal, -1 on error.
int SocketSelect(SocketHandle socket, bool read, bool write, int timeoutMs);
// Sends small writes at once instead of gathering them (TCP_NODELAY).
bool SocketSetNoDelay(SocketHandle socket);
// Ends the sending side; the peer then reads the end of the stream.
void SocketShutdownSend(SocketHandle socket);
void SocketClose(SocketHandle socket);

// A socket bound to 127.0.0.1 at the port (0: a free one the system picks);
// *boundPort is the port it got. InvalidSocket when the port is taken or
// not allowed.
SocketHandle SocketBindLoopback(int port, int* boundPort);
// Starts taking connections, holding up to backlog that are not accepted yet.
bool SocketListen(SocketHandle socket, int backlog);
// A waiting connection (SocketSelect tells when one is readable), or
// InvalidSocket when none is.
SocketHandle SocketAccept(SocketHandle listener);

}  // namespace Platform

#endif
