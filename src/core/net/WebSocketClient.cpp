#include "Prelude.h"

#include "core/net/WebSocketClient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/codec/Base64.h"
#include "core/hash/SHA1.h"
#include "core/math/Math.h"
#include "core/StringUtils.h"
#include "core/Wait.h"
#include "platform/PlatformRandom.h"
#include "platform/PlatformTime.h"

namespace {

// The client's settings, in one place: the initialisers are a fresh process's
// values, and ResetState puts them back by assigning a fresh struct.
struct WebSocketClientState {
    int TimeoutMs = 5000;
    size_t MaxMessageSize = 16 * 1024 * 1024;
};

WebSocketClientState s_WebSocketClient;

}  // namespace

int& WebSocketClient::TimeoutMs = s_WebSocketClient.TimeoutMs;
size_t& WebSocketClient::MaxMessageSize = s_WebSocketClient.MaxMessageSize;

void WebSocketClient::ResetState() {
    s_WebSocketClient = WebSocketClientState();
}

// ---- buffer -------------------------------------------------------------------

void WebSocketBuffer::Append(const void* data, size_t length) {
    if (length)
        memcpy(Extend(length), data, length);
}

uint8_t* WebSocketBuffer::Extend(size_t length) {
    size_t old = Bytes.size();
    Bytes.resize(old + length);
    return Bytes.data() + old;
}

void WebSocketBuffer::Shrink(size_t length) {
    Bytes.resize(Bytes.size() - length);
}

void WebSocketBuffer::Consume(size_t length) {
    Start += length;
    if (Start == Bytes.size())
        Clear();
    else if (Start >= 4096 && Start * 2 >= Bytes.size()) {
        Bytes.erase(Bytes.begin(), Bytes.begin() + (std::ptrdiff_t)Start);
        Start = 0;
    }
}

void WebSocketBuffer::Clear() {
    Bytes.clear();
    Start = 0;
}

// ---- opening handshake ----------------------------------------------------------

namespace {

const char* const AcceptGUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const size_t LineBufferSize = 1024;
// What a server's handshake answer may take, status line included: a peer
// that keeps sending header lines is cut off, not waited on.
const size_t HandshakeBytesMax = 16384;
const int HeaderLinesMax = 100;

class Deadline {
public:
    explicit Deadline(int timeoutMs) : Limited(timeoutMs >= 0), At(NowMs() + (uint64_t)(Limited ? timeoutMs : 0)) {}

    // Milliseconds left: -1 without a limit, 0 once it has passed.
    int RemainingMs() const {
        if (!Limited)
            return -1;
        uint64_t now = NowMs();
        return now >= At ? 0 : (int)(At - now);
    }

private:
    bool Limited;
    uint64_t At;

    static uint64_t NowMs() {
        uint64_t counter = 0;
        Platform::QueryPerformanceCounter(&counter);
        return counter / 1000000ull;
    }
};

enum class Received { Line, TooLong, Closed, TimedOut, Quit };

// Waits for the socket as SocketSelect does, through the engine's one wait:
// 1 when it is ready, 0 on timeout, -1 on an error or when the calling
// thread is to quit.
int AwaitSocket(Platform::SocketHandle socket, bool read, bool write, int timeoutMs) {
    int ready = 0;
    WaitResult result = Wait::For(timeoutMs, [&](int ms) {
        ready = Platform::SocketSelect(socket, read, write, ms);
        return ready != 0;
    });
    return result == WaitResult::Quit ? -1 : ready;
}

// The bytes the rest of the handshake answer may still take.
struct AnswerBudget {
    size_t BytesLeft = HandshakeBytesMax;
};

bool SendAll(Platform::SocketHandle socket, const std::string& data, const Deadline& deadline) {
    size_t sent = 0;
    while (sent < data.size()) {
        long result = Platform::SocketSend(socket, data.data() + sent, data.size() - sent);
        if (result > 0) {
            sent += (size_t)result;
            continue;
        }
        int remaining = deadline.RemainingMs();
        if (result != Platform::SocketWouldBlock || remaining == 0)
            return false;
        if (AwaitSocket(socket, false, true, remaining) < 0)
            return false;
    }
    return true;
}

// The deadline holds whether or not bytes keep arriving: a peer that
// trickles an endless answer is timed out like a silent one.
Received ReceiveByte(Platform::SocketHandle socket, const Deadline& deadline, AnswerBudget* budget, char* byte) {
    if (budget->BytesLeft == 0)
        return Received::TooLong;
    for (;;) {
        if (deadline.RemainingMs() == 0)
            return Received::TimedOut;
        long result = Platform::SocketReceive(socket, byte, 1);
        if (result == 1) {
            budget->BytesLeft--;
            return Received::Line;
        }
        if (result != Platform::SocketWouldBlock)
            return Received::Closed;
        if (AwaitSocket(socket, true, false, deadline.RemainingMs()) < 0)
            return Wait::QuitRequested() ? Received::Quit : Received::Closed;
    }
}

// Reads one line a byte at a time, so that no frame after the handshake is
// taken off the socket. A line ends after a line feed, or after the byte
// that follows a carriage return. Up to LineBufferSize - 2 bytes are kept,
// NUL-terminated; a longer line is TooLong when strict, else its rest is
// read and dropped and *truncated set. The whole answer's budget bounds
// what is read either way.
Received ReadLine(Platform::SocketHandle socket, const Deadline& deadline, AnswerBudget* budget, char* line,
                  bool strict, bool* truncated) {
    size_t length = 0;
    bool afterReturn = false;
    *truncated = false;
    for (;;) {
        if (length == LineBufferSize - 2) {
            if (strict)
                return Received::TooLong;
            *truncated = true;
        }
        char byte;
        Received result = ReceiveByte(socket, deadline, budget, &byte);
        if (result != Received::Line)
            return result;
        if (!*truncated)
            line[length++] = byte;
        line[length] = 0;
        if (afterReturn || byte == '\n')
            return Received::Line;
        afterReturn = byte == '\r';
    }
}

void TrimLineEnd(char* line) {
    size_t length = strlen(line);
    while (length && (line[length - 1] == '\r' || line[length - 1] == '\n'))
        line[--length] = 0;
}

// Base64 of the SHA-1 of the key and the protocol's GUID.
std::string ExpectedAccept(const char* key) {
    std::string text = std::string(key) + AcceptGUID;
    uint8_t digest[SHA1::DigestSize];
    SHA1::EncryptData(digest, text.data(), text.size());
    char accept[32];
    base64_encode(digest, sizeof digest, accept, sizeof accept);
    return accept;
}

struct HandshakeAnswer {
    bool Upgrade = false;
    bool Accepted = false;
};

// Header names and the Upgrade value compare without case; the accept key
// must match exactly.
void ReadHeader(char* line, const std::string& expectedAccept, HandshakeAnswer& answer) {
    TrimLineEnd(line);
    char* colon = strchr(line, ':');
    if (!colon)
        return;
    *colon = 0;
    char* value = colon + 1;
    value += strspn(value, " \t");
    size_t length = strlen(value);
    while (length && (value[length - 1] == ' ' || value[length - 1] == '\t'))
        value[--length] = 0;
    if (StringUtils::CompareIgnoreCase(line, "Upgrade") == 0)
        answer.Upgrade = StringUtils::CompareIgnoreCase(value, "websocket") == 0;
    else if (StringUtils::CompareIgnoreCase(line, "Sec-WebSocket-Accept") == 0)
        answer.Accepted = expectedAccept == value;
}

// A game that quits meanwhile gives the handshake up without a word.
bool HandshakeFailed(Received result, const char* url) {
    if (result == Received::Quit)
        return false;
    if (result == Received::TooLong)
        fprintf(stderr, "ERROR: Handshake answer from %s is longer than %zu bytes\n", url, HandshakeBytesMax);
    else if (result == Received::TimedOut)
        fprintf(stderr, "ERROR: Timed out waiting for the handshake answer from %s\n", url);
    else
        fprintf(stderr, "ERROR: Connection closed during the handshake with %s\n", url);
    return false;
}

std::string HandshakeRequest(const WebSocketURL& url, const char* key) {
    char line[LineBufferSize + 64];
    std::string request;
    snprintf(line, sizeof line, "GET /%s HTTP/1.1\r\n", url.Path.c_str());
    request += line;
    if (url.Port == 80)
        snprintf(line, sizeof line, "Host: %s\r\n", url.Host.c_str());
    else
        snprintf(line, sizeof line, "Host: %s:%d\r\n", url.Host.c_str(), url.Port);
    request += line;
    request += "Upgrade: websocket\r\n";
    request += "Connection: Upgrade\r\n";
    snprintf(line, sizeof line, "Sec-WebSocket-Key: %s\r\n", key);
    request += line;
    request += "Sec-WebSocket-Version: 13\r\n";
    request += "\r\n";
    return request;
}

// Sends the request and checks the answer: status 101, "Upgrade: websocket"
// and the accept key that belongs to ours.
bool Handshake(Platform::SocketHandle socket, const char* url, const WebSocketURL& parsed, const char* key) {
    Deadline deadline(WebSocketClient::TimeoutMs);
    if (!SendAll(socket, HandshakeRequest(parsed, key), deadline)) {
        if (!Wait::QuitRequested())
            fprintf(stderr, "ERROR: Could not send the handshake to %s\n", url);
        return false;
    }

    char line[LineBufferSize];
    bool truncated;
    AnswerBudget budget;
    Received result = ReadLine(socket, deadline, &budget, line, true, &truncated);
    if (result == Received::TooLong) {
        fprintf(stderr, "ERROR: Got invalid status line connecting to: %s\n", url);
        return false;
    }
    if (result != Received::Line)
        return HandshakeFailed(result, url);
    int status = 0;
    if (sscanf(line, "HTTP/1.1 %d", &status) != 1 || status != 101) {
        TrimLineEnd(line);
        fprintf(stderr, "ERROR: Got bad status connecting to %s: %s\n", url, line);
        return false;
    }

    std::string expectedAccept = ExpectedAccept(key);
    HandshakeAnswer answer;
    for (int lines = 0;; lines++) {
        if (lines == HeaderLinesMax) {
            fprintf(stderr, "ERROR: Handshake answer from %s has more than %d header lines\n", url, HeaderLinesMax);
            return false;
        }
        result = ReadLine(socket, deadline, &budget, line, false, &truncated);
        if (result != Received::Line)
            return HandshakeFailed(result, url);
        if (strcmp(line, "\r\n") == 0)
            break;
        if (!truncated)
            ReadHeader(line, expectedAccept, answer);
    }
    if (!answer.Upgrade || !answer.Accepted) {
        fprintf(stderr, "ERROR: Got bad handshake answer connecting to %s: %s\n", url,
                answer.Upgrade ? "wrong Sec-WebSocket-Accept" : "no Upgrade: websocket");
        return false;
    }
    return true;
}

Platform::SocketHandle Connect(const char* url, const WebSocketURL& parsed) {
    Platform::SocketHandle socket;
    const char* resolveError;
    Platform::ConnectStatus status = Platform::SocketConnect(parsed.Host.c_str(), parsed.Port,
                                                             WebSocketClient::TimeoutMs, &socket, &resolveError,
                                                             AwaitSocket);
    if (status == Platform::ConnectStatus::NotResolved)
        fprintf(stderr, "getaddrinfo: %s\n", resolveError);
    else if (status == Platform::ConnectStatus::TimedOut)
        fprintf(stderr, "ERROR: Timed out connecting to %s\n", url);
    return status == Platform::ConnectStatus::Connected ? socket : Platform::InvalidSocket;
}

// 16 bytes of the engine's rand, reseeded with the time, in Base64.
void MakeKey(char key[25]) {
    Math::SeedRand((uint32_t)time(nullptr));
    unsigned char bytes[16];
    for (unsigned char& byte : bytes)
        byte = (unsigned char)Math::Rand();
    base64_encode(bytes, sizeof bytes, key, 25);
}

}  // namespace

bool WebSocketClient::ParseURL(const char* url, WebSocketURL& out) {
    if (!url)
        return false;
    char host[512] = "", path[512] = "";
    int port = 80;
    if (sscanf(url, "ws://%511[^:/]:%d/%511s", host, &port, path) == 3) {
    }
    else if (sscanf(url, "ws://%511[^:/]/%511s", host, path) == 2) {
        port = 80;
    }
    else if (sscanf(url, "ws://%511[^:/]:%d", host, &port) == 2) {
        path[0] = 0;
    }
    else if (sscanf(url, "ws://%511[^:/]", host) == 1) {
        port = 80;
        path[0] = 0;
    }
    else {
        return false;
    }
    if (port < 1 || port > 65535)
        return false;
    out.Host = host;
    out.Port = port;
    out.Path = path;
    return true;
}

WebSocketClient* WebSocketClient::New(const char* url) {
    WebSocketURL parsed;
    if (!ParseURL(url, parsed)) {
        fprintf(stderr, "ERROR: Could not parse WebSocketClient url: %s\n", url ? url : "(null)");
        return nullptr;
    }
    Platform::SocketHandle socket = Connect(url, parsed);
    if (socket == Platform::InvalidSocket)
        return nullptr;
    char key[25];
    MakeKey(key);
    if (!Handshake(socket, url, parsed, key)) {
        Platform::SocketClose(socket);
        return nullptr;
    }
    Platform::SocketSetNoDelay(socket);

    WebSocketClient* client = new WebSocketClient();
    client->Socket = socket;
    client->ReadyState = OPEN;
    return client;
}

WebSocketClient::~WebSocketClient() {
    Platform::SocketClose(Socket);
}

// ---- sending -------------------------------------------------------------------

// Every frame a client sends is masked with a fresh key from the system's
// random source (RFC 6455, 5.3); servers drop unmasked ones. The engine's
// own generators are left alone so that seeded game randomness stays
// reproducible.
bool WebSocketClient::QueueFrame(int opcode, const void* data, size_t length) {
    uint8_t header[14];
    size_t size = 0;
    header[size++] = (uint8_t)(0x80 | (opcode & 0x0F));
    if (length <= 125) {
        header[size++] = (uint8_t)(0x80 | length);
    }
    else if (length <= 0xFFFF) {
        header[size++] = 0x80 | 126;
        for (int shift = 8; shift >= 0; shift -= 8)
            header[size++] = (uint8_t)(length >> shift);
    }
    else {
        header[size++] = 0x80 | 127;
        for (int shift = 56; shift >= 0; shift -= 8)
            header[size++] = (uint8_t)((uint64_t)length >> shift);
    }
    uint8_t* key = header + size;
    if (!Platform::GetRandomBytes(key, 4)) {
        fputs("ERROR: No random source for the WebSocketClient frame mask.\n", stderr);
        return false;
    }
    size += 4;
    SendBuffer.Append(header, size);
    const uint8_t* in = (const uint8_t*)data;
    uint8_t* out = SendBuffer.Extend(length);
    for (size_t i = 0; i < length; i++)
        out[i] = in[i] ^ key[i & 3];
    return true;
}

void WebSocketClient::SendData(int opcode, const void* data, long long length) {
    if (ReadyState <= CLOSED || length < 0 || (!data && length > 0))
        return;
    QueueFrame(opcode, data, (size_t)length);
}

void WebSocketClient::SendText(const char* text) {
    if (text)
        SendData(1, text, (long long)strlen(text));
}

void WebSocketClient::SendBinary(const void* data, long long length) {
    SendData(2, data, length);
}

void WebSocketClient::Close() {
    CloseWithStatus(0);
}

void WebSocketClient::CloseWithStatus(uint16_t status) {
    if (ReadyState <= CLOSED)
        return;
    ReadyState = CLOSING;
    puts("readyState = WebSocketClient::CLOSING");
    const uint8_t payload[2] = {(uint8_t)(status >> 8), (uint8_t)status};
    QueueFrame(8, payload, status ? 2 : 0);
}

// ---- polling -------------------------------------------------------------------

namespace {

const size_t ReceiveChunk = 1500;
// Two bytes, a 64-bit length and a masking key.
const size_t MaxFrameHeader = 14;

}  // namespace

WebSocketClient::PollWait WebSocketClient::WhatPollWaitsFor() const {
    PollWait wait;
    wait.Socket = ReadyState == CLOSED ? Platform::InvalidSocket : Socket;
    wait.Write = !SendBuffer.Empty();
    return wait;
}

// A closed client only waits out the time, as a live one with nothing to
// do would. Either wait ends when the calling thread is to quit.
void WebSocketClient::Await(const PollWait& wait, int timeoutMs) {
    if (wait.Socket == Platform::InvalidSocket) {
        if (timeoutMs > 0)
            Wait::Sleep(timeoutMs);
        return;
    }
    if (timeoutMs != 0)
        AwaitSocket(wait.Socket, true, wait.Write, timeoutMs);
}

void WebSocketClient::Poll(int timeoutMs) {
    Await(WhatPollWaitsFor(), timeoutMs);
    if (ReadyState == CLOSED)
        return;
    if (!ReceiveAvailable())
        return;
    SendQueued();
    if (ReadyState == CLOSING && SendBuffer.Empty()) {
        Platform::SocketClose(Socket);
        Socket = Platform::InvalidSocket;
        ReadyState = CLOSED;
        puts("readyState = CLOSED      2");
    }
}

// Receives until the socket has nothing more; false when the connection
// ended. Stops early once a whole frame of the largest size must be in the
// buffer, leaving the rest with the system until it has been parsed.
bool WebSocketClient::ReceiveAvailable() {
    while (ReceiveBuffer.Size() < MaxMessageSize + MaxFrameHeader) {
        uint8_t* space = ReceiveBuffer.Extend(ReceiveChunk);
        long result = Platform::SocketReceive(Socket, space, ReceiveChunk);
        ReceiveBuffer.Shrink(ReceiveChunk - (result > 0 ? (size_t)result : 0));
        if (result > 0)
            continue;
        if (result == Platform::SocketWouldBlock)
            return true;
        Disconnect(0, result == 0 ? "Connection closed!\n" : "Connection error!\n");
        return false;
    }
    return true;
}

void WebSocketClient::SendQueued() {
    while (!SendBuffer.Empty()) {
        long result = Platform::SocketSend(Socket, SendBuffer.Data(), SendBuffer.Size());
        if (result > 0) {
            SendBuffer.Consume((size_t)result);
            continue;
        }
        if (result != Platform::SocketWouldBlock)
            Disconnect(1, result == 0 ? "Connection closed!\n" : "Connection error!\n");
        return;
    }
}

void WebSocketClient::Disconnect(int which, const char* message) {
    Platform::SocketClose(Socket);
    Socket = Platform::InvalidSocket;
    ReadyState = CLOSED;
    printf("readyState = CLOSED      %d\n", which);
    fputs(message, stderr);
}

// ---- frame parsing ---------------------------------------------------------------

namespace {

uint64_t ReadBigEndian(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++)
        value = value << 8 | p[i];
    return value;
}

// The status to answer a close frame with: the peer's own, as RFC 6455
// suggests, unless it has none or one that must never be sent.
uint16_t EchoedStatus(const uint8_t* payload, size_t length) {
    if (length < 2)
        return 0;
    uint16_t status = (uint16_t)ReadBigEndian(payload, 2);
    return status == 1005 || status == 1006 || status == 1015 ? 0 : status;
}

}  // namespace

// Why RFC 6455 has a client fail the connection on a frame with this
// header, or null when it may be read: a server never masks, no extension
// was agreed on that could give the reserved bits a meaning, and
// continuation frames belong to a message that was begun and not yet ended.
const char* WebSocketClient::RefusalOf(uint8_t first, uint8_t second) const {
    int opcode = first & 0x0F;
    if (first & 0x70)
        return "Frame has reserved bits set.";
    if (second & 0x80)
        return "Frame from the server is masked.";
    if (opcode == 0 && !MessageOpen)
        return "Continuation frame without a message to continue.";
    if ((opcode == 1 || opcode == 2) && MessageOpen)
        return "New message before the last one ended.";
    return nullptr;
}

// Handles the frame at the front of the receive buffer.
WebSocketClient::Frame WebSocketClient::ParseFrame() {
    size_t size = ReceiveBuffer.Size();
    if (size < 2)
        return Frame::Incomplete;
    uint8_t* data = ReceiveBuffer.Data();
    if (const char* refusal = RefusalOf(data[0], data[1])) {
        BadReceive = true;
        fprintf(stderr, "ERROR: %s Closing.\n", refusal);
        CloseWithStatus(1002);
        return Frame::Refused;
    }
    bool final = (data[0] & 0x80) != 0;
    int opcode = data[0] & 0x0F;
    uint64_t length = data[1] & 0x7F;
    size_t header = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0);
    if (size < header)
        return Frame::Incomplete;
    if (length >= 126)
        length = ReadBigEndian(data + 2, length == 126 ? 2 : 8);
    if (length >> 63) {
        BadReceive = true;
        fputs("ERROR: Frame has invalid frame length. Closing.\n", stderr);
        Close();
        return Frame::Refused;
    }
    // Judged on the header alone, so that a peer cannot make the client
    // gather an oversized frame first.
    size_t partial = opcode <= 2 ? PartialMessageSize : 0;
    size_t limit = MaxMessageSize > partial ? MaxMessageSize - partial : 0;
    if (length > limit) {
        BadReceive = true;
        fprintf(stderr, "ERROR: Message is larger than %zu bytes. Closing.\n", MaxMessageSize);
        CloseWithStatus(1009);
        return Frame::Refused;
    }
    if (size - header < length)
        return Frame::Incomplete;

    uint8_t* payload = data + header;
    Frame frame = Frame::Handled;
    if (opcode <= 2) {
        ReceivedData.Append(payload, length);
        PartialMessageSize = final ? 0 : PartialMessageSize + length;
        MessageOpen = !final;
        if (final)
            frame = Frame::MessageDone;
    }
    else {
        HandleControlFrame(opcode, payload, length);
    }
    ReceiveBuffer.Consume(header + length);
    return frame;
}

void WebSocketClient::HandleControlFrame(int opcode, const uint8_t* payload, size_t length) {
    switch (opcode) {
    case 9:
        SendData(10, payload, (long long)length);
        break;
    case 10:
        break;
    case 8:
        CloseWithStatus(EchoedStatus(payload, length));
        break;
    default:
        fputs("ERROR: Got unexpected WebSocketClient message.\n", stderr);
        Close();
        break;
    }
}

size_t WebSocketClient::BytesToRead() {
    if (ReadyState <= CLOSED)
        return 0;
    if (BadReceive) {
        puts("bad rx");
        return 0;
    }
    for (;;) {
        switch (ParseFrame()) {
        case Frame::Handled:
            continue;
        case Frame::MessageDone:
            return ReceivedData.Size();
        default:
            return 0;
        }
    }
}

void WebSocketClient::Dispatch(void (*callback)(void*, unsigned)) {
    if (ReadyState <= CLOSED)
        return;
    if (BadReceive) {
        puts("bad rx");
        return;
    }
    for (;;) {
        Frame frame = ParseFrame();
        if (frame == Frame::MessageDone) {
            callback(ReceivedData.Data(), (unsigned)ReceivedData.Size());
            ReceivedData.Clear();
        }
        else if (frame != Frame::Handled) {
            return;
        }
    }
}

// ---- reading -------------------------------------------------------------------

bool WebSocketClient::Take(void* dst, size_t length) {
    if (ReceivedData.Size() < length)
        return false;
    if (length)
        memcpy(dst, ReceivedData.Data(), length);
    ReceivedData.Consume(length);
    return true;
}

int WebSocketClient::ReadSint32() {
    return (int)ReadUint32();
}

unsigned WebSocketClient::ReadUint32() {
    uint8_t bytes[4];
    if (!Take(bytes, 4))
        return 0;
    return (unsigned)bytes[0] | (unsigned)bytes[1] << 8 | (unsigned)bytes[2] << 16 | (unsigned)bytes[3] << 24;
}

float WebSocketClient::ReadFloat() {
    uint32_t bits = ReadUint32();
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

unsigned WebSocketClient::ReadBytes(void* dst, unsigned len) {
    return Take(dst, len) ? len : 0;
}

char* WebSocketClient::ReadString() {
    size_t size = ReceivedData.Size();
    const uint8_t* data = ReceivedData.Data();
    const uint8_t* zero = size ? (const uint8_t*)memchr(data, 0, size) : nullptr;
    size_t length = zero ? (size_t)(zero - data) : size;
    char* text = (char*)malloc(length + 1);
    if (!text)
        return nullptr;
    if (length)
        memcpy(text, data, length);
    text[length] = 0;
    ReceivedData.Consume(zero ? length + 1 : length);
    return text;
}
