// Rich presence against stand-in libraries that record every call.
#include <gtest/gtest.h>

#include <string>

#include <SDL2/SDL.h>

#include "core/Discord.h"
#include "support/TempDir.h"

namespace {

// Keeps a stand-in loaded for the whole test, so its record of calls can be
// read after the engine has unloaded it, and a call through a stale entry
// point would still be recorded rather than crash.
class StandIn {
public:
    explicit StandIn(const char* path) : handle(SDL_LoadObject(path)) {}
    ~StandIn() {
        if (handle)
            SDL_UnloadObject(handle);
    }
    bool Loaded() const { return handle != nullptr; }
    std::string Calls() const {
        auto calls = (const char* (*)())SDL_LoadFunction(handle, "StandIn_Calls");
        return calls ? calls() : "";
    }

private:
    void* handle;
};

// Builds one expected UpdatePresence record: text fields come already quoted or as "-", while end
// stays 0 and instance 1 in each line.
std::string Presence(const char* details, const char* state, const char* large, long long start, int size,
                     int max) {
    return std::string("UpdatePresence state=") + state + " details=" + details + " start=" +
           std::to_string(start) + " end=0 large=" + large +
           " largeText=- small=- smallText=- party=- size=" + std::to_string(size) +
           " max=" + std::to_string(max) + " match=- join=- spectate=- instance=1\n";
}

class DiscordTest : public testing::Test {
protected:
    // Restores the default library name so that one test's override does not reach the next.
    void TearDown() override {
        Discord::Dispose();
        Discord::LibraryName = "libdiscord-rpc.so";
    }
};

TEST_F(DiscordTest, WithoutTheLibraryEverythingIsANoOp) {
    TempDir dir;
    // The temporary folder holds no such file, so loading fails.
    std::string missing = dir.File("libdiscord-rpc.so");
    Discord::LibraryName = missing.c_str();
    Discord::Init("1234", nullptr);
    EXPECT_FALSE(Discord::Initialized);
    Discord::UpdatePresence("Menu");
    // With no library loaded, every overload returns without effect and without crashing.
    Discord::UpdatePresence("Level 1", "Act 2", "cover", 3, 4, 1700000000);
    Discord::Dispose();
    EXPECT_FALSE(Discord::Initialized);
}

TEST_F(DiscordTest, CallsAndRecordsReachTheLibrary) {
    StandIn library(QUERN_DISCORD_STANDIN);
    ASSERT_TRUE(library.Loaded()) << SDL_GetError();
    Discord::LibraryName = QUERN_DISCORD_STANDIN;

    // Initialize is recorded with this id, empty handlers, autoRegister 1 and the steam id as
    // given.
    Discord::Init("418559331265675294", "steam-99");
    ASSERT_TRUE(Discord::Initialized);
    Discord::UpdatePresence("Menu");
    Discord::UpdatePresence("Level 1", "Act 2");
    Discord::UpdatePresence("Level 1", "Act 2", "cover");
    // The int64_t cast picks the overload with a start time, and 3 and 4 below fill the party size
    // and maximum.
    Discord::UpdatePresence("Level 1", "Act 2", "cover", (int64_t)1700000000);
    Discord::UpdatePresence("Level 1", "Act 2", "cover", 3, 4);
    Discord::UpdatePresence("Level 1", "Act 2", "cover", 3, 4, (int64_t)1700000123);
    Discord::Dispose();
    EXPECT_FALSE(Discord::Initialized);

    // After Dispose nothing reaches the library any more.
    Discord::UpdatePresence("Too late");
    Discord::Dispose();

    // Six calls give seven presences: the first, with every field empty, sits between Initialize
    // and the Menu call.
    std::string expected = "Initialize \"418559331265675294\" handlers=empty autoRegister=1 steam=\"steam-99\"\n" +
                           Presence("-", "-", "-", 0, 0, 0) +
                           Presence("\"Menu\"", "-", "-", 0, 0, 0) +
                           Presence("\"Level 1\"", "\"Act 2\"", "-", 0, 0, 0) +
                           Presence("\"Level 1\"", "\"Act 2\"", "\"cover\"", 0, 0, 0) +
                           Presence("\"Level 1\"", "\"Act 2\"", "\"cover\"", 1700000000, 0, 0) +
                           Presence("\"Level 1\"", "\"Act 2\"", "\"cover\"", 0, 3, 4) +
                           Presence("\"Level 1\"", "\"Act 2\"", "\"cover\"", 1700000123, 3, 4) + "Shutdown\n";
    EXPECT_EQ(library.Calls(), expected);
}

TEST_F(DiscordTest, ALibraryMissingAnEntryPointIsNotStarted) {
    StandIn library(QUERN_DISCORD_STANDIN_PARTIAL);
    ASSERT_TRUE(library.Loaded()) << SDL_GetError();
    Discord::LibraryName = QUERN_DISCORD_STANDIN_PARTIAL;

    // A library lacking an entry point is never started, so the record stays empty, with not even
    // Initialize in it.
    Discord::Init("1234", nullptr);
    EXPECT_FALSE(Discord::Initialized);
    Discord::UpdatePresence("Menu");
    Discord::Dispose();
    EXPECT_EQ(library.Calls(), "");
}

}  // namespace
