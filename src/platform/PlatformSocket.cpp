/*
 * Wraps POSIX TCP sockets, all created non-blocking and close-on-exec. SocketConnect resolves the
 * host with getaddrinfo and hands each address in turn to ConnectAddress, which starts a
 * non-blocking connect and waits through the caller's await function, all against one millisecond
 * deadline taken from the monotonic counter. Send and receive retry interruptions and report
 * would-block as SocketWouldBlock; listeners bind to the loopback address and accept without
 * blocking.
 */
#include "Prelude.h"

#include "platform/PlatformSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/PlatformTime.h"

namespace Platform {

namespace {

// The counter is in nanoseconds, so 2,500,000,000 becomes 2500 ms; a failed read leaves it at 0.
uint64_t NowMs() {
    uint64_t counter = 0;
    QueryPerformanceCounter(&counter);
    return counter / 1000000ull;
}

// Milliseconds left before the deadline; -1 (no limit) when there is none.
int RemainingMs(bool limited, uint64_t deadline) {
    if (!limited)
        return -1;
    uint64_t now = NowMs();
    // Example: deadline 5000, now 4200 gives 800; past the deadline gives 0, which callers treat
    // as timed out.
    return now >= deadline ? 0 : (int)(deadline - now);
}

bool IsWouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

// Starts a non-blocking connect and waits for its outcome.
ConnectStatus ConnectAddress(const addrinfo* address, bool limited, uint64_t deadline, SocketAwait await,
                             SocketHandle* out) {
    SocketHandle handle = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                 address->ai_protocol);
    if (handle == InvalidSocket)
        return ConnectStatus::Failed;
    // A loopback connect can finish at once; otherwise EINPROGRESS means the attempt goes on in
    // the background.
    if (connect(handle, address->ai_addr, address->ai_addrlen) == 0) {
        *out = handle;
        return ConnectStatus::Connected;
    }
    if (errno != EINPROGRESS) {
        close(handle);
        return ConnectStatus::Failed;
    }
    for (;;) {
        int remaining = RemainingMs(limited, deadline);
        if (remaining == 0) {
            close(handle);
            return ConnectStatus::TimedOut;
        }
        int ready = await(handle, false, true, remaining);
        if (ready < 0)
            break;
        // A timeout or an interrupted poll loops back, where the recomputed remaining time decides
        // whether the deadline has passed.
        if (ready == 0)
            continue;
        int error = 0;
        socklen_t size = sizeof error;
        // Writability alone does not mean success: SO_ERROR holds the outcome of the background
        // connect.
        if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            break;
        *out = handle;
        return ConnectStatus::Connected;
    }
    close(handle);
    return ConnectStatus::Failed;
}

}  // namespace

ConnectStatus SocketConnect(const char* host, int port, int timeoutMs, SocketHandle* out,
                            const char** resolveError, SocketAwait await) {
    if (!await)
        await = SocketSelect;
    bool limited = timeoutMs >= 0;
    // Time spent resolving counts against the deadline too, and the one deadline covers every
    // address tried.
    uint64_t deadline = NowMs() + (uint64_t)(limited ? timeoutMs : 0);
    *out = InvalidSocket;
    *resolveError = nullptr;

    char service[16];
    // A decimal int always fits in 16 bytes; getaddrinfo takes the service as text.
    snprintf(service, sizeof service, "%d", port);
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    int error = getaddrinfo(host, service, &hints, &addresses);
    if (error != 0) {
        *resolveError = gai_strerror(error);
        return ConnectStatus::NotResolved;
    }
    ConnectStatus status = ConnectStatus::Failed;
    for (addrinfo* address = addresses; address; address = address->ai_next) {
        status = ConnectAddress(address, limited, deadline, await, out);
        // Connected or TimedOut ends the search; only a Failed address moves on to the next.
        if (status != ConnectStatus::Failed)
            break;
    }
    freeaddrinfo(addresses);
    return status;
}

long SocketSend(SocketHandle socket, const void* data, size_t length) {
    for (;;) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE, reported as SocketError,
        // instead of raising SIGPIPE.
        ssize_t sent = send(socket, data, length, MSG_NOSIGNAL);
        if (sent >= 0)
            return (long)sent;
        if (errno == EINTR)
            continue;
        return IsWouldBlock(errno) ? SocketWouldBlock : SocketError;
    }
}

long SocketReceive(SocketHandle socket, void* buffer, size_t length) {
    for (;;) {
        ssize_t received = recv(socket, buffer, length, 0);
        if (received >= 0)
            return (long)received;
        if (errno == EINTR)
            continue;
        return IsWouldBlock(errno) ? SocketWouldBlock : SocketError;
    }
}

// poll rather than select: select cannot watch a descriptor numbered
// FD_SETSIZE or above, and a game with many files open may get one.
int SocketSelect(SocketHandle socket, bool read, bool write, int timeoutMs) {
    pollfd watched = {};
    watched.fd = socket;
    watched.events = (short)((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    int ready = poll(&watched, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
}

bool SocketSetNoDelay(SocketHandle socket) {
    int on = 1;
    return setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

void SocketShutdownSend(SocketHandle socket) {
    shutdown(socket, SHUT_WR);
}

void SocketClose(SocketHandle socket) {
    if (socket != InvalidSocket)
        close(socket);
}

// ---- listening ----------------------------------------------------------------------

SocketHandle SocketBindLoopback(int port, int* boundPort) {
    SocketHandle handle = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle == InvalidSocket)
        return InvalidSocket;
    int on = 1;
    // SO_REUSEADDR lets a port still holding connections in TIME_WAIT be bound again; its failure
    // is not fatal.
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((uint16_t)port);
    socklen_t size = sizeof address;
    if (bind(handle, (sockaddr*)&address, sizeof address) != 0 ||
        getsockname(handle, (sockaddr*)&address, &size) != 0) {
        close(handle);
        return InvalidSocket;
    }
    *boundPort = ntohs(address.sin_port);
    return handle;
}

bool SocketListen(SocketHandle socket, int backlog) {
    return listen(socket, backlog) == 0;
}

SocketHandle SocketAccept(SocketHandle listener) {
    for (;;) {
        // The accepted socket is non-blocking and close-on-exec like the others; with nothing
        // waiting accept4 fails with EAGAIN and InvalidSocket is returned.
        SocketHandle handle = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (handle != InvalidSocket || errno != EINTR)
            return handle;
    }
}

}  // namespace Platform
