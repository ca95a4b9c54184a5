/*
 * Tests WebSocketClient against two peers: RawPeer, a loopback socket the test plays byte by byte,
 * and a Python server run as a PeerProcess. In the raw tests, New connects while RawPeer answers
 * the handshake on its own thread. The peer then sends frames built by ServerFrame and decodes the
 * client's masked frames with ReadClientFrame. Tests drive the client by calling Poll, then
 * BytesToRead, which reports the length of a newly completed message, and then read from
 * ReceivedData. Cases cover URL parsing, the opening handshake and its limits, framing both ways,
 * pings, closing and refused frames.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/codec/Base64.h"
#include "core/hash/SHA1.h"
#include "core/math/Math.h"
#include "core/net/WebSocketClient.h"
#include "platform/PlatformSocket.h"
#include "support/LogFixture.h"
#include "support/PeerProcess.h"

namespace {

using Bytes = std::string;
using Clock = std::chrono::steady_clock;

// ---- a hand-played server ---------------------------------------------------------

// A listening socket on 127.0.0.1 that plays the server byte by byte. The
// handshake is answered on a thread of its own, as New blocks until it ends.
class RawPeer {
public:
    // Passing 0 binds any free port, which is reported through bound. The port stays 0 when
    // binding or listening fails, so tests that need a particular port check Port() afterwards.
    explicit RawPeer(int wantedPort = 0) {
        int bound = 0;
        listener = Platform::SocketBindLoopback(wantedPort, &bound);
        if (listener != Platform::InvalidSocket && Platform::SocketListen(listener, 4))
            port = bound;
    }
    // The answering thread is joined first, so it no longer uses connection or listener by the
    // time they close.
    ~RawPeer() {
        if (answering.joinable())
            answering.join();
        CloseConnection();
        Platform::SocketClose(listener);
    }

    int Port() const { return port; }
    std::string URL(const std::string& rest = "") const { return "ws://127.0.0.1:" + std::to_string(port) + rest; }

    // Accepts one client, reads its request and sends what answer makes of
    // it; with hangUp the peer then ends its side of the connection.
    void Answer(std::function<Bytes(const std::string& request)> answer, bool hangUp = false) {
        // The thread waits at most 5 seconds for a client, then reads the request one byte at a
        // time up to the blank line. Bytes the client sends after its request therefore stay in
        // the socket for Receive and ReadClientFrame. If the client closes early, request stays
        // incomplete and nothing is sent.
        answering = std::thread([this, answer, hangUp] {
            if (Platform::SocketSelect(listener, true, false, 5000) != 1)
                return;
            connection = Platform::SocketAccept(listener);
            while (request.find("\r\n\r\n") == std::string::npos) {
                Bytes byte = Receive(1);
                if (byte.empty())
                    return;
                request += byte;
            }
            // Sending on this thread is what lets New, blocked on the handshake in the test's
            // thread, return. hangUp shuts only the sending side, so the client sees end of stream
            // while the peer can still read.
            Send(answer(request));
            if (hangUp)
                Platform::SocketShutdownSend(connection);
        });
    }
    // The request the client sent, once the answer is out.
    const std::string& Request() {
        // Joining is the synchronization point: afterwards the answer has been sent and request
        // holds everything up to the blank line.
        if (answering.joinable())
            answering.join();
        return request;
    }

    void Send(const Bytes& bytes) {
        // Loops over partial sends. A would-block result waits up to 5 seconds for the socket to
        // become writable and retries. An error or a zero result gives up, leaving the rest
        // unsent.
        for (size_t sent = 0; sent < bytes.size();) {
            long result = Platform::SocketSend(connection, bytes.data() + sent, bytes.size() - sent);
            if (result == Platform::SocketWouldBlock && Platform::SocketSelect(connection, false, true, 5000) == 1)
                continue;
            if (result <= 0)
                return;
            sent += (size_t)result;
        }
    }
    // count bytes, or fewer when the client closes or time runs out.
    Bytes Receive(size_t count, int timeoutMs = 3000) {
        Bytes bytes;
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // Waits in 50 ms select slices so the deadline is checked often. Each read asks for at
        // most the bytes still missing, so nothing beyond count is taken from the socket. A zero
        // or error result means the client closed, and whatever has arrived is returned.
        while (bytes.size() < count && Clock::now() < deadline) {
            if (Platform::SocketSelect(connection, true, false, 50) != 1)
                continue;
            char buffer[4096];
            long got = Platform::SocketReceive(connection, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (got == Platform::SocketWouldBlock)
                continue;
            if (got <= 0)
                break;
            bytes.append(buffer, (size_t)got);
        }
        return bytes;
    }
    // Whether the client's end of the connection closed within the time.
    bool ClientClosed(int timeoutMs = 3000) {
        char byte;
        // An orderly close shows as readable with a zero-byte receive. A waiting data byte counts
        // as not closed and is consumed. With timeoutMs 0 this only checks the present state.
        return Platform::SocketSelect(connection, true, false, timeoutMs) == 1 &&
               Platform::SocketReceive(connection, &byte, 1) == 0;
    }
    void CloseConnection() {
        // Resetting to InvalidSocket lets the destructor call this again after a test has already
        // closed the connection.
        Platform::SocketClose(connection);
        connection = Platform::InvalidSocket;
    }

private:
    Platform::SocketHandle listener = Platform::InvalidSocket;
    int port = 0;
    Platform::SocketHandle connection = Platform::InvalidSocket;
    std::thread answering;
    std::string request;
};

std::string HeaderValue(const std::string& request, const std::string& name) {
    size_t at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "";
    at += name.size() + 4;
    return request.substr(at, request.find("\r\n", at) - at);
}

// SHA-1 and Base64 are checked against independent references in their own
// tests.
std::string AcceptFor(const std::string& request) {
    // The key gets the fixed WebSocket GUID appended and is hashed with SHA-1. The 20-byte digest
    // is Base64 encoded into 28 characters plus a terminator, which fits in 32.
    std::string text = HeaderValue(request, "Sec-WebSocket-Key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    uint8_t digest[SHA1::DigestSize];
    SHA1::EncryptData(digest, text.data(), text.size());
    char accept[32];
    base64_encode(digest, sizeof digest, accept, sizeof accept);
    return accept;
}

// The minimal valid answer, with the accept value derived from the key in this very request.
Bytes SwitchingProtocols(const std::string& request) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " + AcceptFor(request) + "\r\n\r\n";
}

// A frame as a server sends it: unmasked unless a key is given.
Bytes ServerFrame(int opcode, const Bytes& payload, bool final = true, const Bytes& key = "") {
    // The first byte is the final bit 0x80 plus the opcode. The second is the mask bit plus a
    // 7-bit length, or 126 followed by a 16-bit length, or 127 followed by a 64-bit length, both
    // big-endian. For 300 unmasked bytes that gives 0x7E 0x01 0x2C. A key follows the length and
    // is XORed over the payload, byte i with key[i % 4].
    Bytes frame(1, (char)((final ? 0x80 : 0) | opcode));
    char mask = key.empty() ? 0 : (char)0x80;
    size_t length = payload.size();
    if (length <= 125) {
        frame += (char)(mask | (char)length);
    } else if (length <= 0xFFFF) {
        frame += (char)(mask | 126);
        frame += (char)(length >> 8);
        frame += (char)length;
    } else {
        frame += (char)(mask | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += (char)((uint64_t)length >> shift);
    }
    frame += key;
    for (size_t i = 0; i < length; i++)
        frame += key.empty() ? payload[i] : (char)(payload[i] ^ key[i % 4]);
    return frame;
}

// Turns each int into one byte, for writing expected headers and payloads as byte values.
Bytes Hex(const std::vector<int>& bytes) {
    Bytes text;
    for (int byte : bytes)
        text += (char)byte;
    return text;
}

struct ClientFrame {
    Bytes Header;  // up to the masking key, excluded
    Bytes Key;
    Bytes Payload;  // unmasked
};

// Reads one frame the client sent and checks that it is masked.
ClientFrame ReadClientFrame(RawPeer& peer) {
    // If the header is short, the frame is returned with only what arrived. Length 126 reads two
    // more bytes and 127 reads eight; they are accumulated big-endian and appended to Header, so
    // expected headers include the extended length. The payload is unmasked only when all four key
    // bytes arrived; otherwise Payload stays empty.
    ClientFrame frame;
    frame.Header = peer.Receive(2);
    if (frame.Header.size() < 2)
        return frame;
    EXPECT_TRUE(frame.Header[1] & 0x80) << "client frames must be masked";
    uint64_t length = frame.Header[1] & 0x7F;
    if (length >= 126) {
        Bytes extended = peer.Receive(length == 126 ? 2 : 8);
        frame.Header += extended;
        length = 0;
        for (char byte : extended)
            length = length << 8 | (uint8_t)byte;
    }
    frame.Key = peer.Receive(4);
    Bytes masked = peer.Receive((size_t)length);
    for (size_t i = 0; i < masked.size() && frame.Key.size() == 4; i++)
        frame.Payload += (char)(masked[i] ^ frame.Key[i % 4]);
    return frame;
}

class WebSocketRawTest : public testing::Test {
protected:
    RawPeer peer;
    std::unique_ptr<WebSocketClient> client;

    // New returns only after the handshake, so the answer is already out. Request joins the
    // answering thread so the test's own reads and sends on the connection do not race it.
    void Open() {
        peer.Answer(SwitchingProtocols);
        client.reset(WebSocketClient::New(peer.URL().c_str()));
        ASSERT_NE(client, nullptr);
        peer.Request();
    }
    // Polls and parses until a message completes; its BytesToRead count.
    size_t WaitForMessage(double seconds = 5) {
        // Stops once ReadyState is CLOSED or below, or when the deadline passes, and then returns
        // 0. A missing message therefore shows as a count mismatch instead of a hang.
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline && client->ReadyState > WebSocketClient::CLOSED) {
            client->Poll(20);
            if (size_t count = client->BytesToRead())
                return count;
        }
        return 0;
    }
    // Polls until the client has parsed whatever the peer sent last.
    void Settle() {
        // Ten rounds of Poll and BytesToRead let received frames be parsed and any frames they
        // cause be queued. The last Poll gives the final queued frames, such as a close reply, a
        // chance to go out.
        for (int i = 0; i < 10; i++) {
            client->Poll(10);
            client->BytesToRead();
        }
        client->Poll(10);
    }
    Bytes ReadAll() {
        // Reads exactly what ReceivedData holds now, which after BytesToRead is the message just
        // completed.
        Bytes data(client->ReceivedData.Size(), 0);
        client->ReadBytes(&data[0], (unsigned)data.size());
        return data;
    }
};

// ---- URLs and the opening handshake ------------------------------------------------

TEST(WebSocketURL, PatternsFillHostPortAndPath) {
    struct Case {
        const char* URL;
        bool Valid;
        const char* Host;
        int Port;
        const char* Path;
    };
    const Case cases[] = {
        {"ws://example.org:9000", true, "example.org", 9000, ""},
        {"ws://example.org/chat", true, "example.org", 80, "chat"},
        {"ws://example.org:9000/chat/room?x=1", true, "example.org", 9000, "chat/room?x=1"},
        {"ws://example.org", true, "example.org", 80, ""},
        {"ws://example.org/", true, "example.org", 80, ""},
        {"ws://example.org:9000/", true, "example.org", 9000, ""},
        {"ws://example.org/a b", true, "example.org", 80, "a"},
        {"ws://example.org:0", false, "", 0, ""},
        {"ws://example.org:65536/x", false, "", 0, ""},
        {"wss://example.org/chat", false, "", 0, ""},
        {"http://example.org/", false, "", 0, ""},
        {"ws://", false, "", 0, ""},
        {"", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        WebSocketURL url;
        ASSERT_EQ(WebSocketClient::ParseURL(c.URL, url), c.Valid) << c.URL;
        if (!c.Valid)
            continue;
        EXPECT_EQ(url.Host, c.Host) << c.URL;
        EXPECT_EQ(url.Port, c.Port) << c.URL;
        EXPECT_EQ(url.Path, c.Path) << c.URL;
    }
    OutputCapture errors(2);
    EXPECT_EQ(WebSocketClient::New("wss://example.org/chat"), nullptr);
    EXPECT_EQ(errors.Take(),
              "ERROR: Could not parse WebSocketClient url: wss://example.org/chat\n");
}

TEST_F(WebSocketRawTest, RequestNamesPathHostAndAKeyFromTheReseededRand) {
    // The times bracket New so that every second in which it could have seeded Math::Rand can be
    // tried below.
    time_t before = time(nullptr);
    Open();
    time_t after = time(nullptr);
    std::string port = std::to_string(peer.Port());
    const std::string& request = peer.Request();
    std::string key = HeaderValue(request, "Sec-WebSocket-Key");
    EXPECT_EQ(request, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                           "\r\nSec-WebSocket-Version: 13\r\n\r\n");

    // Sixteen draws of Math::Rand right after seeding it with the time.
    unsigned char bytes[17];
    // A 16-byte key is 24 Base64 characters and must decode to exactly 16 bytes.
    ASSERT_EQ(base64_decode(key.c_str(), bytes, sizeof bytes), 16);
    bool matched = false;
    // For each candidate second, the loop reseeds and compares 16 draws, keeping the low byte of
    // each. One matching second is enough.
    for (time_t t = before; t <= after && !matched; t++) {
        Math::SeedRand((uint32_t)t);
        matched = true;
        for (int i = 0; i < 16; i++)
            matched = matched && bytes[i] == (unsigned char)Math::Rand();
    }
    EXPECT_TRUE(matched) << key;
}

TEST(WebSocketHandshake, DefaultPortIsLeftOutOfTheHostLine) {
    // When binding port 80 fails, RawPeer keeps port 0 and the test is skipped.
    RawPeer peer(80);
    if (peer.Port() != 80)
        GTEST_SKIP() << "port 80 is not available here";
    peer.Answer(SwitchingProtocols);
    std::unique_ptr<WebSocketClient> client(WebSocketClient::New("ws://127.0.0.1/chat"));
    EXPECT_NE(client, nullptr);
    // With port 80 the Host line carries only the address. The first 40 bytes cover the request
    // line, the Host line and the start of the next header.
    EXPECT_EQ(peer.Request().substr(0, 40), "GET /chat HTTP/1.1\r\nHost: 127.0.0.1\r\nUpg");
}

TEST(WebSocketHandshake, OnlyAProperSwitchingAnswerOpens) {
    // Each answer is sent in one piece and then the peer hangs up. Error is the exact error text
    // with PORT standing for the peer's port, or empty when the connection opens.
    const std::string valid = "HTTP/1.1 101 Switching Protocols\r\n";
    struct Case {
        const char* Name;
        std::function<Bytes(const std::string&)> Answer;
        bool Opens;
        const char* Error;
    };
    const Case cases[] = {
        {"proper", SwitchingProtocols, true, ""},
        {"names and value in other cases, long header first",
         [&](const std::string& r) {
             // Header names and the Upgrade value must match case-insensitively, and spaces around
             // the accept value must be ignored. A 3000-byte header line placed before them must
             // not stop the parse.
             return valid + "X-Padding: " + std::string(3000, 'u') + "\r\nupgrade: WebSocket\r\n"
                    "sec-websocket-accept:  " + AcceptFor(r) + " \r\n\r\n";
         },
         true, ""},
        {"status 200", [](const std::string&) { return Bytes("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); },
         false, "ERROR: Got bad status connecting to ws://127.0.0.1:PORT: HTTP/1.1 200 OK\n"},
        {"no upgrade",
         [&](const std::string& r) { return valid + "Sec-WebSocket-Accept: " + AcceptFor(r) + "\r\n\r\n"; }, false,
         "ERROR: Got bad handshake answer connecting to ws://127.0.0.1:PORT: no Upgrade: websocket\n"},
        {"accept of another key",
         [&](const std::string&) {
             // A well-formed accept value that does not belong to the key the client sent.
             return valid + "Upgrade: websocket\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
         },
         false, "ERROR: Got bad handshake answer connecting to ws://127.0.0.1:PORT: wrong Sec-WebSocket-Accept\n"},
        // Cut at the line buffer, the rest of the line would read as a header.
        {"accept only in a long line",
         [&](const std::string& r) {
             return valid + "Upgrade: websocket\r\nX: " + std::string(1019, 'u') + "Sec-WebSocket-Accept: " +
                    AcceptFor(r) + "\r\n\r\n";
         },
         false, "ERROR: Got bad handshake answer connecting to ws://127.0.0.1:PORT: wrong Sec-WebSocket-Accept\n"},
        {"closed before the empty line", [&](const std::string&) { return valid + "Upgrade: websocket\r\n"; },
         false, "ERROR: Connection closed during the handshake with ws://127.0.0.1:PORT\n"},
        {"status line without end", [](const std::string&) { return Bytes(1500, 'H'); }, false,
         "ERROR: Got invalid status line connecting to: ws://127.0.0.1:PORT\n"},
    };
    // The capture starts before New so that every line New prints is collected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RawPeer peer;
        peer.Answer(c.Answer, true);
        std::string url = peer.URL();
        OutputCapture errors(2);
        std::unique_ptr<WebSocketClient> client(WebSocketClient::New(url.c_str()));
        // Let the peer's answer out before it drops the connection.
        peer.Request();
        std::string error = errors.Take();
        std::string expected = c.Error;
        if (size_t at = expected.find("PORT"); at != std::string::npos)
            expected.replace(at, 4, std::to_string(peer.Port()));
        // A client that opened must report OPEN straight after New returns.
        EXPECT_EQ(client != nullptr, c.Opens);
        EXPECT_EQ(error, expected);
        if (client) {
            EXPECT_EQ(client->ReadyState, WebSocketClient::OPEN);
        }
    }
}

TEST(WebSocketHandshake, ASilentServerTimesOut) {
    // TimeoutMs is static, so it stays at 300 for the tests that follow in this process. The empty
    // answer sends nothing and leaves the connection open, so only the timeout can end New.
    WebSocketClient::TimeoutMs = 300;
    RawPeer peer;
    peer.Answer([](const std::string&) { return Bytes(); });
    auto start = Clock::now();
    OutputCapture errors(2);
    std::unique_ptr<WebSocketClient> client(WebSocketClient::New(peer.URL("/x").c_str()));
    std::string error = errors.Take();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(client, nullptr);
    // The elapsed time must be close to TimeoutMs: at least 0.25 s and under 3 s.
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 3.0);
    EXPECT_NE(error.find("ERROR: Timed out waiting for the handshake answer"), std::string::npos) << error;
}

// The deadline covers the whole answer, however it is paced, and the answer
// is bounded in size and header count: a server that never stops sending
// header lines is cut off instead of waited on forever.
TEST(WebSocketHandshake, EndlessAnswersAreCutOff) {
    // junk holds 101 header lines, one more than the limit of 100 named in the error.
    WebSocketClient::TimeoutMs = 300;
    std::string junk;
    for (int i = 0; i < 101; i++)
        junk += "X-Junk-" + std::to_string(i) + ": 1\r\n";
    struct Case {
        const char* Name;
        // Bytes sent one at a time this many milliseconds apart (until the
        // client hangs up, far longer than a test may run), or at once.
        Bytes Answer;
        int PaceMs;
        const char* Error;
    } cases[] = {
        {"a trickle of header bytes", "HTTP/1.1 101 Switching Protocols\r\n" + Bytes(10000, 'x'), 20,
         "ERROR: Timed out waiting for the handshake answer from "},
        {"too many header lines", "HTTP/1.1 101 Switching Protocols\r\n" + junk, 0,
         "ERROR: Handshake answer from %s has more than 100 header lines\n"},
        {"too many header bytes", "HTTP/1.1 101 Switching Protocols\r\nX-Long: " + Bytes(20000, 'x'), 0,
         "ERROR: Handshake answer from %s is longer than 16384 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RawPeer peer;
        std::string url = peer.URL("/x");
        // A paced answer is sent byte by byte from the peer thread and stops once the client has
        // hung up. The 10000 bytes at 20 ms each would take 200 seconds, so only a deadline over
        // the whole answer, not one per read, ends it within 300 ms.
        peer.Answer([&peer, &c](const std::string&) {
            if (!c.PaceMs)
                return c.Answer;
            for (char byte : c.Answer) {
                peer.Send(Bytes(1, byte));
                std::this_thread::sleep_for(std::chrono::milliseconds(c.PaceMs));
                if (peer.ClientClosed(0))
                    break;
            }
            return Bytes();
        });
        OutputCapture errors(2);
        std::unique_ptr<WebSocketClient> client(WebSocketClient::New(url.c_str()));
        std::string error = errors.Take();
        EXPECT_EQ(client, nullptr);
        char expected[256];
        // Only the expected prefix is compared, and formats without %s ignore the extra argument.
        snprintf(expected, sizeof expected, c.Error, url.c_str());
        EXPECT_EQ(error.substr(0, strlen(expected)), expected);
    }
}

TEST(WebSocketHandshake, AConnectThatHangsTimesOut) {
    // Linux drops connection attempts while a listener's queue is full;
    // a backlog of 0 holds one, taken here by a connection never accepted.
    int port = 0;
    // filler's connection fills the backlog and is never accepted, so the client's attempt below
    // gets no reply and must time out.
    Platform::SocketHandle listener = Platform::SocketBindLoopback(0, &port);
    ASSERT_NE(listener, Platform::InvalidSocket);
    ASSERT_TRUE(Platform::SocketListen(listener, 0));
    Platform::SocketHandle filler;
    const char* resolveError;
    ASSERT_EQ(Platform::SocketConnect("127.0.0.1", port, 3000, &filler, &resolveError),
              Platform::ConnectStatus::Connected);

    WebSocketClient::TimeoutMs = 300;
    std::string url = "ws://127.0.0.1:" + std::to_string(port);
    auto start = Clock::now();
    OutputCapture errors(2);
    EXPECT_EQ(WebSocketClient::New(url.c_str()), nullptr);
    std::string error = errors.Take();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(error, "ERROR: Timed out connecting to " + url + "\n");
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 3.0);
    // Both sockets are closed by hand because no RawPeer owns them.
    Platform::SocketClose(filler);
    Platform::SocketClose(listener);
}

TEST(WebSocketHandshake, ARefusedConnectionGivesNull) {
    // A bound socket that does not listen refuses connections.
    int port = 0;
    Platform::SocketHandle bound = Platform::SocketBindLoopback(0, &port);
    ASSERT_NE(bound, Platform::InvalidSocket);
    std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/chat";
    auto start = Clock::now();
    EXPECT_EQ(WebSocketClient::New(url.c_str()), nullptr);
    // The 2-second bound shows that a refusal ends New without waiting out a timeout.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2.0);
    Platform::SocketClose(bound);
}

TEST_F(WebSocketRawTest, FramesSentWithTheAnswerAreKept) {
    // The frame goes out in the same send as the handshake answer. The client must therefore keep
    // the bytes it read past the answer's blank line and parse them as a frame.
    peer.Answer([](const std::string& request) { return SwitchingProtocols(request) + ServerFrame(1, "hi"); });
    client.reset(WebSocketClient::New(peer.URL().c_str()));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(WaitForMessage(), 2u);
    EXPECT_EQ(ReadAll(), "hi");
}

// ---- frames the client sends -------------------------------------------------------

TEST_F(WebSocketRawTest, OutgoingFramesCarryTheirLengthAndAFreshMask) {
    Open();
    struct Case {
        int Opcode;
        size_t Length;
        Bytes Header;
    };
    // 0x82 is the final bit with opcode 2, and 0x84 is the mask bit with length 4. 125 is the
    // largest 7-bit length, 126 and 65535 use the 16-bit form (0xFE), and 65536 uses the 64-bit
    // form (0xFF) with 00 00 00 00 00 01 00 00.
    const Case cases[] = {
        {2, 4, Hex({0x82, 0x84})},
        {1, 300, Hex({0x81, 0xFE, 0x01, 0x2C})},
        {2, 0, Hex({0x82, 0x80})},
        {2, 125, Hex({0x82, 0xFD})},
        {1, 126, Hex({0x81, 0xFE, 0x00, 0x7E})},
        {2, 65535, Hex({0x82, 0xFE, 0xFF, 0xFF})},
        {2, 65536, Hex({0x82, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0})},
        {9, 3, Hex({0x89, 0x83})},
    };
    std::vector<Bytes> keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        Bytes payload;
        for (size_t i = 0; i < c.Length; i++)
            payload += (char)('a' + i % 26);
        // Sending must not touch the engine's seeded rand.
        Math::SeedRand(77);
        // Seeding twice around one draw records the value that comes next. If sending drew from
        // Math::Rand, the check after Poll would see a later value.
        int expectedRand = Math::Rand();
        Math::SeedRand(77);
        if (c.Opcode == 1)
            client->SendText(payload.c_str());
        else if (c.Opcode == 2)
            client->SendBinary(payload.data(), (long long)payload.size());
        else
            client->SendData(c.Opcode, payload.data(), (long long)payload.size());
        // Poll(0) pushes the queued frame out so the peer can read it.
        client->Poll(0);
        EXPECT_EQ(Math::Rand(), expectedRand);
        ClientFrame frame = ReadClientFrame(peer);
        EXPECT_EQ(frame.Header, c.Header);
        EXPECT_EQ(frame.Payload, payload);
        keys.push_back(frame.Key);
    }
    // Each frame must use a masking key different from the one before it.
    for (size_t i = 1; i < keys.size(); i++)
        EXPECT_NE(keys[i], keys[i - 1]);
}

TEST_F(WebSocketRawTest, PingsAreAnsweredWithTheirPayload) {
    Open();
    // The pong (10) arrives without a ping and must be ignored. Neither control frame may yield
    // readable bytes, so the first completed message is the 5-byte "after".
    peer.Send(ServerFrame(9, "\x01\x02") + ServerFrame(10, "unasked pong") + ServerFrame(2, "after"));
    EXPECT_EQ(WaitForMessage(), 5u);
    // Flushes the pong in case it is still queued. 0x8A 0x82 is a final, masked pong of 2 bytes
    // echoing the ping's payload.
    client->Poll(0);
    ClientFrame pong = ReadClientFrame(peer);
    EXPECT_EQ(pong.Header, Hex({0x8A, 0x82}));
    EXPECT_EQ(pong.Payload, "\x01\x02");
    EXPECT_EQ(ReadAll(), "after");
}

// ---- frames the client receives -------------------------------------------------------

TEST_F(WebSocketRawTest, AFragmentedMessageCompletesOnceAndStaysReadable) {
    Open();
    // The first frame lacks the final bit; the continuation (opcode 0) adds "c" and ends the
    // message.
    peer.Send(ServerFrame(1, "ab", false) + ServerFrame(0, "c"));
    EXPECT_EQ(WaitForMessage(), 3u);
    // BytesToRead reports a message once. After another poll it gives 0, although the 3 bytes
    // still wait in ReceivedData.
    client->Poll(20);
    EXPECT_EQ(client->BytesToRead(), 0u);
    EXPECT_EQ(ReadAll(), "abc");
}

TEST_F(WebSocketRawTest, LongServerFramesArriveWhole) {
    Open();
    // 70000 bytes needs the 64-bit length form.
    Bytes big(70000, 0);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (char)(i * 7);
    peer.Send(ServerFrame(1, "short") + ServerFrame(2, big));
    EXPECT_EQ(WaitForMessage(), 5u);
    // After the first completed message, ReceivedData holds only its 5 bytes. The big frame is not
    // counted until the next BytesToRead.
    EXPECT_EQ(ReadAll(), "short");
    EXPECT_EQ(WaitForMessage(), 70000u);
    EXPECT_EQ(ReadAll(), big);
}

TEST_F(WebSocketRawTest, StringsEndAtZeroBytes) {
    Open();
    peer.Send(ServerFrame(2, Bytes("one\0two\0", 8)));
    ASSERT_EQ(WaitForMessage(), 8u);
    // Each ReadString returns text up to a zero byte and removes that zero too. On an empty buffer
    // it returns an empty string. Each result is released with free.
    for (const char* expected : {"one", "two", ""}) {
        char* text = client->ReadString();
        EXPECT_STREQ(text, expected);
        free(text);
    }
    peer.Send(ServerFrame(2, "tail"));
    ASSERT_EQ(WaitForMessage(), 4u);
    // Text without a terminating zero is returned whole and leaves the buffer empty.
    char* text = client->ReadString();
    EXPECT_STREQ(text, "tail");
    free(text);
    EXPECT_TRUE(client->ReceivedData.Empty());
}

TEST_F(WebSocketRawTest, TypedReadsAreLittleEndianAndTakeNothingWhenShort) {
    Open();
    // Little-endian: 1, then -2, then 1.0f, then 0x89ABCDEF, then three spare bytes.
    peer.Send(ServerFrame(2, Hex({1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, 0xEF, 0xCD, 0xAB, 0x89,
                                  0xA, 0xB, 0xC})));
    ASSERT_EQ(WaitForMessage(), 19u);
    EXPECT_EQ(client->ReadSint32(), 1);
    EXPECT_EQ(client->ReadSint32(), -2);
    EXPECT_EQ(client->ReadFloat(), 1.0f);
    EXPECT_EQ(client->ReadUint32(), 0x89ABCDEFu);
    // Only 3 bytes remain, so each 4-byte read returns 0 and removes nothing, as does ReadBytes
    // asking for 4.
    EXPECT_EQ(client->ReadSint32(), 0);
    EXPECT_EQ(client->ReadUint32(), 0u);
    EXPECT_EQ(client->ReadFloat(), 0.0f);
    char bytes[4] = {};
    EXPECT_EQ(client->ReadBytes(bytes, 4), 0u);
    EXPECT_EQ(client->ReadBytes(bytes, 3), 3u);
    EXPECT_EQ(Bytes(bytes, 3), Hex({0xA, 0xB, 0xC}));
}

TEST_F(WebSocketRawTest, DispatchHandsOverEveryMessage) {
    Open();
    peer.Send(ServerFrame(1, "first") + ServerFrame(9, "p") + ServerFrame(2, "sec", false) + ServerFrame(0, "ond"));
    // Static so that the captureless lambda, passed as a plain callback, can reach it. It is
    // cleared so the test starts empty whenever it runs.
    static std::vector<Bytes> messages;
    messages.clear();
    auto deadline = Clock::now() + std::chrono::seconds(5);
    // The ping between the messages is answered, not dispatched, and the fragments "sec" and "ond"
    // must arrive joined.
    while (messages.size() < 2 && Clock::now() < deadline) {
        client->Poll(20);
        client->Dispatch([](void* data, unsigned length) { messages.emplace_back((char*)data, length); });
    }
    EXPECT_EQ(messages, (std::vector<Bytes>{"first", "second"}));
    EXPECT_TRUE(client->ReceivedData.Empty());
}

// ---- closing -------------------------------------------------------------------

TEST_F(WebSocketRawTest, CloseSendsItsFrameBeforeTheSocketCloses) {
    Open();
    OutputCapture console;
    client->Close();
    // A second Close on a CLOSING client must print nothing and queue no second frame.
    client->Close();
    client->Poll(0);
    // Close moves the state to CLOSING. The following Poll sends an empty close frame, with no
    // status, and closes the socket, which ends in CLOSED.
    EXPECT_EQ(console.Take(), "readyState = WebSocketClient::CLOSING\nreadyState = CLOSED      2\n");
    EXPECT_EQ(client->ReadyState, WebSocketClient::CLOSED);
    ClientFrame frame = ReadClientFrame(peer);
    EXPECT_EQ(frame.Header, Hex({0x88, 0x80}));
    EXPECT_EQ(frame.Key.size(), 4u);
    EXPECT_TRUE(peer.ClientClosed());

    // A closed client queues nothing.
    client->SendText("late");
    client->SendBinary("late", 4);
    client->Close();
    EXPECT_TRUE(client->SendBuffer.Empty());
    EXPECT_EQ(client->ReadyState, WebSocketClient::CLOSED);
}

TEST_F(WebSocketRawTest, AServerCloseIsAnsweredWithItsStatus) {
    Open();
    // The close payload is a 2-byte status followed by the reason "bye". The reply must echo the
    // status without the reason, and the client then closes its socket.
    peer.Send(ServerFrame(8, "\x0F\xA0" "bye"));
    Settle();
    EXPECT_EQ(client->ReadyState, WebSocketClient::CLOSED);
    ClientFrame frame = ReadClientFrame(peer);
    EXPECT_EQ(frame.Header, Hex({0x88, 0x82}));
    EXPECT_EQ(frame.Payload, "\x0F\xA0");
    EXPECT_TRUE(peer.ClientClosed());
}

TEST_F(WebSocketRawTest, RefusedFramesCloseTheConnection) {
    // tooBig is one byte over 16 MiB. It is sent only as a header with no payload, so the refusal
    // must come from the length field alone.
    const uint64_t tooBig = 16 * 1024 * 1024 + 1;
    struct Case {
        const char* Name;
        Bytes Frames;
        Bytes CloseFrame;  // header and unmasked payload
        const char* Error;
        bool BadReceive;
    };
    Bytes bigHeader = Hex({0x82, 0x7F});
    for (int shift = 56; shift >= 0; shift -= 8)
        bigHeader += (char)(tooBig >> shift);
    // In the fragmented case, 100 bytes are followed by a continuation declaring 0xFFFFA0 =
    // 16,777,120 more, 16,777,220 in all. Each frame alone is under 16,777,216, but the message is
    // over. Refusals with a status send it in two bytes after 0x88 0x82, and the others send an
    // empty close frame.
    const Case cases[] = {
        {"oversized frame", bigHeader, Hex({0x88, 0x82, 0x03, 0xF1}),
         "ERROR: Message is larger than 16777216 bytes. Closing.\n", true},
        {"oversized message in fragments",
         ServerFrame(2, Bytes(100, 'x'), false) + Hex({0x00, 0x7F, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xA0}),
         Hex({0x88, 0x82, 0x03, 0xF1}), "ERROR: Message is larger than 16777216 bytes. Closing.\n", true},
        {"length with its top bit set", Hex({0x82, 0x7F, 0x80, 0, 0, 0, 0, 0, 0, 1}), Hex({0x88, 0x80}),
         "ERROR: Frame has invalid frame length. Closing.\n", true},
        {"unknown opcode", ServerFrame(3, "?"), Hex({0x88, 0x80}),
         "ERROR: Got unexpected WebSocketClient message.\n", false},
        // What RFC 6455 has a client fail the connection on (status 1002).
        {"masked server frame", ServerFrame(1, "masked", true, "\x11\x22\x33\x44"), Hex({0x88, 0x82, 0x03, 0xEA}),
         "ERROR: Frame from the server is masked. Closing.\n", true},
        {"reserved bits", Hex({0xC1, 0x01, 'x'}), Hex({0x88, 0x82, 0x03, 0xEA}),
         "ERROR: Frame has reserved bits set. Closing.\n", true},
        {"continuation without a message", ServerFrame(1, "done") + ServerFrame(0, "more"),
         Hex({0x88, 0x82, 0x03, 0xEA}), "ERROR: Continuation frame without a message to continue. Closing.\n",
         true},
        {"new message inside a fragmented one", ServerFrame(1, "", false) + ServerFrame(2, "other"),
         Hex({0x88, 0x82, 0x03, 0xEA}), "ERROR: New message before the last one ended. Closing.\n", true},
    };
    // Each case needs a fresh server and client, because the previous pair ended closed; reset
    // destroys the previous client.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RawPeer server;
        server.Answer(SwitchingProtocols);
        client.reset(WebSocketClient::New(server.URL().c_str()));
        ASSERT_NE(client, nullptr);
        server.Request();
        server.Send(c.Frames);
        // The capture starts after the frames are sent but before they are parsed, so it holds
        // only what parsing prints.
        OutputCapture errors(2);
        Settle();
        EXPECT_EQ(errors.Take(), c.Error);
        EXPECT_EQ(client->BadReceive, c.BadReceive);
        EXPECT_EQ(client->ReadyState, WebSocketClient::CLOSED);
        ClientFrame frame = ReadClientFrame(server);
        // The header must match the expected first two bytes, and the unmasked payload must be the
        // status bytes or nothing.
        EXPECT_EQ(frame.Header, c.CloseFrame.substr(0, 2));
        EXPECT_EQ(frame.Payload, c.CloseFrame.substr(2));
    }
}

TEST_F(WebSocketRawTest, APeerThatLeavesIsNotWrittenTo) {
    Open();
    // "queued" is still in the send buffer when the peer closes its socket.
    client->SendText("queued");
    peer.CloseConnection();
    OutputCapture console;
    OutputCapture errors(2);
    // Polls for at most about a second; within that time the client must notice the closed peer
    // and close itself.
    for (int i = 0; i < 50 && client->ReadyState != WebSocketClient::CLOSED; i++)
        client->Poll(20);
    std::string error = errors.Take();
    std::string printed = console.Take();
    EXPECT_EQ(client->ReadyState, WebSocketClient::CLOSED);
    // Exact texts leave room for no other message. The client must also drop its socket handle.
    EXPECT_EQ(printed, "readyState = CLOSED      0\n");
    EXPECT_EQ(error, "Connection closed!\n");
    EXPECT_EQ(client->Socket, Platform::InvalidSocket);
    // Later polls on the closed client only wait.
    client->Poll(1);
    EXPECT_EQ(client->BytesToRead(), 0u);
}

// ---- a real server ---------------------------------------------------------------

class WebSocketServerTest : public testing::Test {
protected:
    // The server script's first output line is "port N", naming the port it listens on.
    PeerProcess server{"core/net/WebSocketServer.py"};
    std::unique_ptr<WebSocketClient> client;

    // Waits up to 20 for the port line, then connects to that port with the given path.
    void Connect(const char* path) {
        std::string line;
        ASSERT_TRUE(server.ReadLine(&line, 20)) << "the server did not start";
        ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
        std::string url = "ws://127.0.0.1:" + line.substr(5) + path;
        client.reset(WebSocketClient::New(url.c_str()));
        ASSERT_NE(client, nullptr);
    }
    // Polls and parses while waiting for the server to print the line.
    std::string ServerSays(double seconds = 10) {
        std::string line;
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            // Keeps polling and parsing so the client can answer the server's pings and close
            // while the test waits; a CLOSED client is not polled. "(nothing)" makes a timeout
            // show up as a mismatch.
            if (client->ReadyState != WebSocketClient::CLOSED) {
                client->Poll(10);
                client->BytesToRead();
            }
            if (server.ReadLine(&line, 0.01))
                return line;
        }
        return "(nothing)";
    }
    Bytes WaitForMessage() {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline && client->ReadyState > WebSocketClient::CLOSED) {
            client->Poll(20);
            // Returns the whole completed message. If the client closes or the deadline passes
            // first, it returns "(nothing)".
            if (size_t count = client->BytesToRead()) {
                Bytes data(count, 0);
                EXPECT_EQ(client->ReadBytes(&data[0], (unsigned)count), count);
                return data;
            }
        }
        return "(nothing)";
    }
};

TEST_F(WebSocketServerTest, TextAndBinaryMessagesOfEverySizeComeBack) {
    Connect("/echo");
    // 10, 126 and 70000 exercise the 7-bit, 16-bit and 64-bit length forms in both directions.
    for (size_t size : {10, 126, 70000}) {
        Bytes text, binary;
        for (size_t i = 0; i < size; i++) {
            text += (char)('A' + i % 26);
            binary += (char)(i * 31 + 7);
        }
        // SendText takes the text up to its zero byte, and this text contains none. The binary
        // payload may contain zeros, so SendBinary gets the size.
        client->SendText(text.c_str());
        EXPECT_EQ(WaitForMessage(), text);
        EXPECT_EQ(ServerSays(), "got text " + std::to_string(size));
        client->SendBinary(binary.data(), (long long)binary.size());
        EXPECT_EQ(WaitForMessage(), binary);
        EXPECT_EQ(ServerSays(), "got binary " + std::to_string(size));
    }
    client->Close();
    // The client's close frame has no payload, and 1005 is the code reported for a close that
    // carries no status.
    EXPECT_EQ(ServerSays(), "ended 1005");
}

TEST_F(WebSocketServerTest, PingsGoBothWays) {
    Connect("/ping");
    // The server pings on connect, and "pong" confirms the client answered while ServerSays
    // polled.
    EXPECT_EQ(ServerSays(), "pong");
    // The server's pong to this ping must be neither returned as a message nor end the connection,
    // so the next message is the echo of the text.
    client->SendData(9, "are you there", 13);
    client->SendText("still here");
    EXPECT_EQ(WaitForMessage(), "still here");
    EXPECT_EQ(client->ReadyState, WebSocketClient::OPEN);
}

TEST_F(WebSocketServerTest, AServerCloseCarriesItsStatusBothWays) {
    Connect("/close");
    // The server closes with its status, and the client's reply carries that status back, which
    // the server reports when the connection ends.
    EXPECT_EQ(ServerSays(), "closed 4000");
    EXPECT_EQ(ServerSays(), "ended 4000");
    EXPECT_EQ(client->ReadyState, WebSocketClient::CLOSED);
}

}  // namespace
