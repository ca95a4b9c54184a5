// A minimal client of the WebSocket protocol (RFC 6455) over plain TCP, for
// "ws://" URLs. New connects and shakes hands synchronously, within a
// deadline; afterwards nothing blocks: the owner calls Poll to move bytes
// between the socket and the buffers, BytesToRead to parse what arrived,
// the Read functions to take message data and the Send functions to queue
// frames. One client must not be used from two threads at once.
//
// Messages for the console go to standard output and standard error, not to
// the engine log.
#ifndef QUERN_CORE_NET_WEB_SOCKET_CLIENT_H
#define QUERN_CORE_NET_WEB_SOCKET_CLIENT_H

#include "Prelude.h"

#include <string>
#include <vector>

#include "platform/PlatformSocket.h"

// Bytes appended at the back and taken from the front. Taking only moves a
// start offset; the taken bytes are dropped once they outweigh the rest, so
// reading a message four bytes at a time stays linear.
class WebSocketBuffer {
public:
    uint8_t* Data() { return Bytes.data() + Start; }
    size_t Size() const { return Bytes.size() - Start; }
    bool Empty() const { return Size() == 0; }
    void Append(const void* data, size_t length);
    // Makes room for length more bytes at the back and returns it.
    uint8_t* Extend(size_t length);
    // Drops bytes from the back, undoing part of an Extend.
    void Shrink(size_t length);
    void Consume(size_t length);
    void Clear();

private:
    std::vector<uint8_t> Bytes;
    size_t Start = 0;
};

struct WebSocketURL {
    std::string Host;
    int Port = 80;
    // Without its leading slash; may be empty.
    std::string Path;
};

class WebSocketClient {
public:
    enum {
        CLOSING = 0,
        CLOSED = 1,
        OPEN = 3,
    };

    // How long connecting may take, and then how long the whole handshake
    // may take, however the server paces its answer (which may hold at most
    // 16 KiB and 100 header lines).
    static int& TimeoutMs;
    // Largest message accepted; a peer announcing a longer one is closed on
    // with status 1009 (message too big).
    static size_t& MaxMessageSize;
    // Both limits back to their defaults.
    static void ResetState();

    // Raw bytes received and not yet parsed.
    WebSocketBuffer ReceiveBuffer;
    // Encoded frames not yet sent.
    WebSocketBuffer SendBuffer;
    // Message payloads parsed and not yet read.
    WebSocketBuffer ReceivedData;
    Platform::SocketHandle Socket = Platform::InvalidSocket;
    // CLOSING, CLOSED or OPEN; anything above CLOSED is a live connection.
    int ReadyState = CLOSED;
    // Set after a frame the client refuses; no more frames are parsed.
    bool BadReceive = false;

    ~WebSocketClient();

    // Splits a "ws://host[:port][/path]" URL; false when it does not match
    // or the port is outside 1-65535.
    static bool ParseURL(const char* url, WebSocketURL& out);
    // Connects, shakes hands and returns an open client; null on any failure.
    // Reseeds Math::Rand with the time, as the handshake key comes from it.
    static WebSocketClient* New(const char* url);

    // Waits up to timeoutMs (negative: no limit, 0: not at all) for the
    // socket, then receives everything available and sends what it can. The
    // wait ends early when the calling thread is to quit (core/Wait.h).
    void Poll(int timeoutMs);

    // What Poll waits on, copied out of the client: a caller may wait
    // without holding the client (and the locks that keep it alive), then
    // Poll(0). No socket: the client is closed and only the time passes.
    struct PollWait {
        Platform::SocketHandle Socket = Platform::InvalidSocket;
        bool Write = false;
    };
    PollWait WhatPollWaitsFor() const;
    static void Await(const PollWait& wait, int timeoutMs);
    // Parses received frames. Returns the size of the received data when a
    // message completes in this call, else 0 (even when data is unread).
    size_t BytesToRead();
    // Like BytesToRead, but hands every completed message to callback and
    // then empties the received data.
    void Dispatch(void (*callback)(void*, unsigned));

    // Each takes 4 little-endian bytes off the received data; with fewer
    // unread, 0 and nothing is taken.
    int ReadSint32();
    unsigned ReadUint32();
    float ReadFloat();
    // Takes len bytes into dst and returns len; with fewer unread, 0 and
    // nothing is taken.
    unsigned ReadBytes(void* dst, unsigned len);
    // The bytes up to the first 0 byte (or all of them) as a string from
    // malloc, which the caller frees; the 0 byte is taken too.
    char* ReadString();

    // Queue one unfragmented, masked frame; nothing unless the connection
    // is live. SendData's opcode is the frame's (1 text, 2 binary, 9 ping).
    void SendText(const char* text);
    void SendBinary(const void* data, long long length);
    void SendData(int opcode, const void* data, long long length);
    // Queues a close frame and moves to CLOSING; Poll closes the socket once
    // it has been sent.
    void Close();

private:
    enum class Frame { Incomplete, Handled, MessageDone, Refused };

    // Bytes of the message whose final frame has not arrived yet.
    size_t PartialMessageSize = 0;
    // Whether a message's first frame came and its final one has not.
    bool MessageOpen = false;

    WebSocketClient() = default;
    // Close with a status code in the frame's payload; 0 sends none.
    void CloseWithStatus(uint16_t status);
    bool QueueFrame(int opcode, const void* data, size_t length);
    Frame ParseFrame();
    const char* RefusalOf(uint8_t first, uint8_t second) const;
    void HandleControlFrame(int opcode, const uint8_t* payload, size_t length);
    bool ReceiveAvailable();
    void SendQueued();
    // Closes the socket after a failure; which tells the receive (0) and the
    // send (1) side apart in the console line.
    void Disconnect(int which, const char* message);
    bool Take(void* dst, size_t length);
};

#endif
