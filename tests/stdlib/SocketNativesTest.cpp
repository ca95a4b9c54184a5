/*
 * Drives the socket client natives first with no client, then against a Python WebSocket echo
 * server started as a peer process. It also checks that the HTTP natives fail against a closed
 * port and that Thread_Sleep returns. The fixture closes the client after every test, so each test
 * starts without one. WaitForBytes polls the client until the echoed data is counted as readable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/io/File.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/RuntimeNatives.h"
#include "stdlib/SocketNatives.h"
#include "support/PeerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

class SocketNativesTest : public ScriptTest {
protected:
    void TearDown() override {
        // Closing when there is no client does no harm, as the second Close in the echo test also
        // shows.
        Call(SocketClient_Close, {});
        ScriptTest::TearDown();
    }

    static VMValue Call(NativeFn native, std::vector<VMValue> args) {
        return native((int)args.size(), args.data(), 0);
    }

    // Polls the client until the echo of count bytes is ready; false after a few seconds.
    static bool WaitForBytes(int count) {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            // Each pass runs one Poll with argument 20 and then checks the readable count; the
            // loop gives up once the ten-second deadline passes.
            Call(SocketClient_Poll, {IntegerVal(20)});
            if (AsInteger(Call(SocketClient_BytesToRead, {})) >= count)
                return true;
        }
        return false;
    }
};

TEST_F(SocketNativesTest, WithoutAClientNothingHappens) {
    for (NativeFn native : {SocketClient_IsOpen, SocketClient_BytesToRead})
        EXPECT_EQ(PrintedValue(Call(native, {})), "0");
    EXPECT_EQ(PrintedValue(Call(SocketClient_Poll, {IntegerVal(0)})), "0");
    for (NativeFn native : {SocketClient_ReadInteger, SocketClient_ReadDecimal, SocketClient_ReadString})
        EXPECT_TRUE(IsNull(Call(native, {})));
    Call(SocketClient_WriteInteger, {IntegerVal(1)});
    Call(SocketClient_WriteString, {ObjectVal(CopyString("x"))});
    EXPECT_EQ(PrintedValue(Call(SocketClient_Open, {ObjectVal(CopyString("http://127.0.0.1:1/"))})), "0");
    EXPECT_EQ(PrintedValue(Call(SocketClient_IsOpen, {})), "0");
    NewLog();
    // Poll requires its one argument; without it, the count mismatch is reported and null is
    // returned.
    EXPECT_TRUE(IsNull(Call(SocketClient_Poll, {})));
    EXPECT_NE(NewLog().find("Expected 1 arguments but got 0."), std::string::npos);
}

// Against a real WebSocket server on 127.0.0.1 that echoes what it gets.
TEST_F(SocketNativesTest, ValuesGoOutAsFramesAndComeBackInOrder) {
    PeerProcess server("core/net/WebSocketServer.py");
    std::string line;
    ASSERT_TRUE(server.ReadLine(&line, 20)) << "the server did not start";
    // The server's first line is "port N", and the text after the five-character prefix builds the
    // URL.
    ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
    std::string url = "ws://127.0.0.1:" + line.substr(5) + "/echo";
    ASSERT_EQ(PrintedValue(Call(SocketClient_Open, {ObjectVal(CopyString(url.c_str()))})), "1");
    EXPECT_EQ(PrintedValue(Call(SocketClient_IsOpen, {})), "1");

    Call(SocketClient_WriteInteger, {IntegerVal(-2)});
    // An integer goes out as one binary frame of 4 bytes, which the server logs and then echoes
    // back.
    ASSERT_TRUE(WaitForBytes(4));
    EXPECT_TRUE(server.ReadLine(&line, 10));
    EXPECT_EQ(line, "got binary 4");
    EXPECT_EQ(PrintedValue(Call(SocketClient_ReadInteger, {})), "-2");

    // WriteDecimal takes the integer 3 and sends it as a 4-byte decimal, which reads back as
    // 3.000000.
    Call(SocketClient_WriteDecimal, {IntegerVal(3)});
    ASSERT_TRUE(WaitForBytes(4));
    EXPECT_EQ(PrintedValue(Call(SocketClient_ReadDecimal, {})), "3.000000");

    Call(SocketClient_WriteString, {ObjectVal(CopyString("hello"))});
    ASSERT_TRUE(WaitForBytes(5));
    EXPECT_EQ(PrintedValue(Call(SocketClient_ReadString, {})), "\"hello\"");
    // Each read consumes its value, so no bytes are left after the string.
    EXPECT_EQ(PrintedValue(Call(SocketClient_BytesToRead, {})), "0");

    // Close sends the close frame at once; the server sees the client end.
    Call(SocketClient_Close, {});
    EXPECT_EQ(PrintedValue(Call(SocketClient_IsOpen, {})), "0");
    Call(SocketClient_Close, {});
    bool ended = false;
    // Server lines are read until the end line appears or a read times out.
    while (!ended && server.ReadLine(&line, 10))
        ended = line == "ended 1005";
    EXPECT_TRUE(ended) << line;
}

TEST_F(SocketNativesTest, DownloadsFailWithoutAnHTTPClientAndSleepsEnd) {
    VMValue url = ObjectVal(CopyString("http://127.0.0.1:1/file"));
    EXPECT_TRUE(IsNull(Call(HTTP_GetString, {url, NullVal()})));
    std::string path = dir.File("download.bin");
    Call(HTTP_GetToFile, {url, ObjectVal(CopyString(path.c_str())), IntegerVal(1)});
    EXPECT_FALSE(File::Exists(path.c_str()));
    NewLog();
    EXPECT_TRUE(IsNull(Call(HTTP_GetToFile, {url, url})));
    EXPECT_NE(NewLog().find("Expected 3 arguments but got 2."), std::string::npos);

    auto start = Clock::now();
    // A negative sleep and a sleep of 1 both return null, well within five seconds.
    EXPECT_TRUE(IsNull(Call(Thread_Sleep, {IntegerVal(-5)})));
    EXPECT_TRUE(IsNull(Call(Thread_Sleep, {IntegerVal(1)})));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
