/*
 * Checks how InputManager::InitPlayerControls turns the controls element of GameConfig.xml into
 * actions, players and default binds. Each case writes a config into Resources, loads it through
 * Application and ResourceManager, and captures only what InitPlayerControls logs. The later cases
 * check the error messages with file and line, and the cap of 4096 binds and elements per player.
 * InputManager and ResourceManager hold static state, so a test that configures more than once
 * must dispose both between cases. ConfiguredPlayersTest then drives two virtual controllers and a
 * synthetic keyboard frame by frame to check pressed, held and released states per device.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/input/InputBind.h"
#include "core/input/InputManager.h"
#include "core/io/ResourceManager.h"
#include "support/LogFixture.h"
#include "support/SyntheticInput.h"

namespace {

// A bind as short text: "key 25+3", "button 0", "axis -0 dz0.2 t0.5".
std::string Describe(const InputBind* bind) {
    // Any type other than keyboard or controller button is printed as an axis. A negative axis is
    // prefixed with "-", so "-0" is the negative side of axis 0. The tests expect key Z to print
    // as 25 and shift plus ctrl as modifiers 3.
    std::ostringstream text;
    switch (bind->Type) {
    case InputBind_Keyboard: {
        auto* key = static_cast<const KeyboardBind*>(bind);
        text << "key " << key->Key << "+" << key->Modifiers;
        break;
    }
    case InputBind_ControllerButton:
        text << "button " << static_cast<const ControllerButtonBind*>(bind)->Button;
        break;
    default: {
        auto* axis = static_cast<const ControllerAxisBind*>(bind);
        text << "axis " << (axis->AxisNegative ? "-" : "") << axis->Axis << " dz" << axis->AxisDeadzone << " t"
             << axis->AxisDigitalThreshold;
        break;
    }
    }
    return text.str();
}

// Reads binds by index from 0 up to the reported count, so the order is the manager's own.
// isDefault picks the default list instead of the current one.
std::vector<std::string> Binds(unsigned player, unsigned action, bool isDefault = false) {
    std::vector<std::string> binds;
    int count = InputManager::GetPlayerInputBindCount(player, action, isDefault);
    for (int i = 0; i < count; i++)
        binds.push_back(Describe(InputManager::GetPlayerInputBind(player, action, (unsigned)i, isDefault)));
    return binds;
}

using Strings = std::vector<std::string>;

// SetUp creates the Resources directory that Configure writes into, and sets up the string lookup
// once per test before any parse. TearDown disposes InputManager before ResourceManager.
class InputControlsTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        std::filesystem::create_directory("Resources");
        InputManager::InitStringLookup();
    }
    void TearDown() override {
        InputManager::Dispose();
        ResourceManager::Dispose();
        LogFixture::TearDown();
    }

    // Reads a GameConfig.xml whose top element holds body, as start-up does;
    // returns what InitPlayerControls logged.
    std::string Configure(const std::string& body) {
        WriteWholeFile("Resources/GameConfig.xml", "<?xml version=\"1.0\"?>\n<game>" + body + "</game>\n");
        ResourceManager::Init(nullptr);
        Application::LoadGameConfig();
        // Capture starts only after the config is loaded, so only messages from InitPlayerControls
        // are compared.
        CaptureOutput();
        InputManager::InitPlayerControls();
        std::string log = CapturedOutput();
        // The config is disposed before the test queries any binds, so the parsed players and
        // binds must outlive the XML document.
        Application::DisposeGameConfig();
        return log;
    }
};

// Five action elements declare only three actions: the second "jump" and the empty name add
// nothing. "crouch" is never declared, and player 9 is beyond the ids that are kept, so neither
// leaves any binds. Player 2 copies buttons from player 1, axes from itself and mouse binds from
// player 1.
const char* const TwoPlayers = R"(
  <title>Two players</title>
  <controls>
    <action>jump</action>
    <action>left</action>
    <action>fire</action>
    <action>jump</action>
    <action></action>
    <player id="1">
      <default action="jump"><key>Z</key><key modifiers="shift ctrl">X</key><button>A</button></default>
      <default action="left"><key>LEFT</key><axis deadzone="0.2">-LEFTX</axis></default>
      <default action="fire"><button>X</button><axis digital_threshold="0.25">TRIGGERRIGHT</axis></default>
      <default action="crouch"><key>Q</key></default>
    </player>
    <player id="2">
      <default action="jump"><key>SPACE</key></default>
      <default copy="button" id="1"/>
      <default copy="axis" id="2"/>
      <default copy="mouse" id="1"/>
    </player>
    <player id="9"><default action="jump"><key>J</key></default></player>
  </controls>
)";

// Action ids follow the order in which each name is first declared.
enum { Jump, Left, Fire };

TEST_F(InputControlsTest, PlayersActionsAndDefaultBinds) {
    EXPECT_EQ(Configure(TwoPlayers), "");
    ASSERT_EQ(InputManager::GetPlayerCount(), 2);
    // Three actions out of five elements: a duplicate name and an empty name are dropped.
    ASSERT_EQ(InputManager::Actions.size(), 3u);
    EXPECT_EQ(InputManager::GetActionID("jump"), Jump);
    EXPECT_EQ(InputManager::GetActionID("left"), Left);
    EXPECT_EQ(InputManager::GetActionID("fire"), Fire);
    // Each configured player uses the controller whose index is its id minus one.
    EXPECT_EQ(InputManager::GetPlayerControllerIndex(0), 0);
    EXPECT_EQ(InputManager::GetPlayerControllerIndex(1), 1);

    // "key 23+3" is X with modifiers 3, shift (1) plus ctrl (2). Button A prints as 0.
    EXPECT_EQ(Binds(0, Jump, true), (Strings{"key 25+0", "key 23+3", "button 0"}));
    // "-LEFTX" gives the negative side of axis 0. Without a digital_threshold attribute the
    // threshold is 0.5.
    EXPECT_EQ(Binds(0, Left, true), (Strings{"key 75+0", "axis -0 dz0.2 t0.5"}));
    // TRIGGERRIGHT is axis 5; its deadzone defaults to 0 when the attribute is absent.
    EXPECT_EQ(Binds(0, Fire, true), (Strings{"button 2", "axis 5 dz0 t0.25"}));
    // Player 2 copied player 1's buttons after its own defaults; its copy
    // of itself came before it had current binds, so it added nothing.
    EXPECT_EQ(Binds(1, Jump, true), (Strings{"key 40+0", "button 0"}));
    // The self-copy of axes gives player 2 nothing for "left", and player 1's "left" has no button
    // to copy.
    EXPECT_EQ(Binds(1, Left, true), Strings{});
    EXPECT_EQ(Binds(1, Fire, true), (Strings{"button 2"}));

    // The current binds are copies of the defaults.
    for (unsigned player : {0u, 1u}) {
        for (unsigned action : {Jump, Left, Fire}) {
            EXPECT_EQ(Binds(player, action), Binds(player, action, true));
            if (InputManager::GetPlayerInputBindCount(player, action, false) > 0) {
                EXPECT_NE(InputManager::GetPlayerInputBind(player, action, 0, false),
                          InputManager::GetPlayerInputBind(player, action, 0, true));
            }
        }
    }
}

// Actions are found by name in constant time: 200,000 of them would take
// a search through all the ones before minutes in all.
TEST_F(InputControlsTest, ManyActionsRegisterInLinearTime) {
    // The last action, a199999, receives the only bind. A repeated "a7" at the end must find the
    // earlier entry instead of adding a new one.
    const int count = 200000;
    std::string actions;
    for (int i = 0; i < count; i++)
        actions += "<action>a" + std::to_string(i) + "</action>";
    std::string body = "<controls>" + actions + "<action>a7</action>" +
                       "<player id=\"1\"><default action=\"a199999\"><key>Z</key></default></player></controls>";
    EXPECT_EQ(Configure(body), "");
    ASSERT_EQ(InputManager::Actions.size(), (size_t)count);
    EXPECT_EQ(InputManager::GetActionID("a7"), 7);
    EXPECT_EQ(InputManager::GetActionID("a199999"), count - 1);
    EXPECT_EQ(Binds(0, count - 1, true), Strings{"key 25+0"});
}

// Each case gives the player count, the number of actions, every player's controller index and its
// number of binds for action 0. A player without its own element gets index -1. The cases show
// that an id above 7 and an id that is not a whole number are both skipped without a message. A
// controls element nested below another element is not found at all.
TEST_F(InputControlsTest, PlayerCountsAndIds) {
    struct Case {
        const char* body;
        int players;
        int actions;
        std::vector<int> controllers;
        std::vector<int> jumpBinds;
    } cases[] = {
        {"", 0, 0, {}, {}},
        {"<controls/>", 1, 0, {-1}, {0}},
        {"<controls></controls>", 1, 0, {-1}, {0}},
        {"<other><controls><action>jump</action></controls></other>", 0, 0, {}, {}},
        {"<controls><action>jump</action><player id=\"3\"><default action=\"jump\"><key>A</key></default>"
         "</player></controls>",
         3, 1, {-1, -1, 2}, {0, 0, 1}},
        {"<controls><action>jump</action><player id=\"8\"><default action=\"jump\"><key>A</key></default>"
         "</player></controls>",
         1, 1, {-1}, {0}},
        {"<controls><action>jump</action><player id=\"7\"/><player id=\"x\"/><player id=\"2.0\"/>"
         "<player/></controls>",
         7, 1, {-1, -1, -1, -1, -1, -1, 6}, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Configure(c.body), "");
        ASSERT_EQ(InputManager::GetPlayerCount(), c.players);
        EXPECT_EQ((int)InputManager::Actions.size(), c.actions);
        for (int player = 0; player < c.players; player++) {
            EXPECT_EQ(InputManager::GetPlayerControllerIndex(player), c.controllers[player]) << player;
            EXPECT_EQ(InputManager::GetPlayerInputBindCount(player, 0, false), c.jumpBinds[player]) << player;
        }
        // Configure initializes both managers again, so each case has to dispose them first.
        InputManager::Dispose();
        ResourceManager::Dispose();
    }

    // No GameConfig.xml at all.
    Application::GameConfig = nullptr;
    InputManager::InitPlayerControls();
    EXPECT_EQ(InputManager::GetPlayerCount(), 0);
}

// Each case gives the bind text, the binds it leaves and the exact log. An unreadable deadzone
// reads as 0, and an empty digital_threshold gives 0 rather than the default 0.5. Modifier names
// are case-sensitive. A failed bind is dropped while the binds around it are kept, and a mouse
// bind adds nothing and logs nothing.
TEST_F(InputControlsTest, BindTextsAndTheirMessages) {
    struct Case {
        const char* bind;
        Strings binds;
        const char* log;
    } cases[] = {
        {"<axis>-LEFTX</axis>", {"axis -0 dz0 t0.5"}, ""},
        {"<axis>+LEFTX</axis>", {"axis 0 dz0 t0.5"}, ""},
        {"<axis>LEFTX</axis>", {"axis 0 dz0 t0.5"}, ""},
        {"<axis deadzone=\"abc\" digital_threshold=\"0.75\">RIGHTY</axis>", {"axis 3 dz0 t0.75"}, ""},
        {"<axis deadzone=\"0.3\" digital_threshold=\"\">-TRIGGERLEFT</axis>", {"axis -4 dz0.3 t0"}, ""},
        {"<key modifiers=\"shift ctrl\">Z</key>", {"key 25+3"}, ""},
        {"<key modifiers=\"Shift\">Z</key>",
         {"key 25+0"},
         "    ERROR: In \"GameConfig.xml\" on line 4: Unknown key modifier \"Shift\" for action \"jump\"!\n"},
        {"<key modifiers=\"shift  ctrl\">Z</key>",
         {"key 25+3"},
         "    ERROR: In \"GameConfig.xml\" on line 4: Unknown key modifier \"\" for action \"jump\"!\n"},
        {"<key>z</key><button>START</button>",
         {"button 6"},
         "    ERROR: In \"GameConfig.xml\" on line 4: Unknown key \"z\" for action \"jump\"!\n"},
        {"<key/>", {}, "    ERROR: In \"GameConfig.xml\" on line 4: Unknown key \"\" for action \"jump\"!\n"},
        {"<key>UNKNOWN</key>",
         {},
         "    ERROR: In \"GameConfig.xml\" on line 4: Unknown key \"UNKNOWN\" for action \"jump\"!\n"},
        {"<button>C</button>",
         {},
         "    ERROR: In \"GameConfig.xml\" on line 4: Unknown controller button \"C\" for action \"jump\"!\n"},
        {"<axis>-LEFTZ</axis>",
         {},
         "    ERROR: In \"GameConfig.xml\" on line 4: Unknown controller axis \"-LEFTZ\" for action \"jump\"!\n"},
        {"<axis>-</axis>",
         {},
         "    ERROR: In \"GameConfig.xml\" on line 4: Unknown controller axis \"-\" for action \"jump\"!\n"},
        {"<key>A</key><button>Z</button>",
         {"key 0+0"},
         "    ERROR: In \"GameConfig.xml\" on line 5: Unknown controller button \"Z\" for action \"jump\"!\n"},
        {"<mouse>LEFT</mouse><key>RGUI</key>", {"key 102+0"}, ""},
    };
    // Each message names the file and the line of its element: the binds
    // are on line 4, a second one on line 5.
    for (auto& c : cases) {
        SCOPED_TRACE(c.bind);
        std::string binds = c.bind;
        size_t second = binds.find("><") + 1;
        if (second != 0)
            binds.insert(second, "\n");
        std::string body =
            std::string("<controls><action>jump</action>\n<player id=\"1\"><default action=\"jump\">\n") + binds +
            "</default></player></controls>";
        EXPECT_EQ(Configure(body), c.log);
        EXPECT_EQ(Binds(0, 0, true), c.binds);
        InputManager::Dispose();
        ResourceManager::Dispose();
    }
}

// Player 1's defaults cover an undeclared action, an empty action name and copies from player 2
// (not yet read), player 3 (never declared) and player 0. None of them adds a bind or logs a
// message.
TEST_F(InputControlsTest, DefaultsOfUnknownActionsAndLaterPlayers) {
    const char* body = R"(<controls>
        <action>jump</action>
        <player id="1">
          <default action="crouch"><key>nothing</key></default>
          <default action=""><key>A</key></default>
          <default action="" copy="key" id="2"/>
          <default copy="key" id="2"/>
          <default copy="key" id="3"/>
          <default copy="key" id="0"/>
        </player>
        <player id="2"><default action="jump"><key>B</key></default></player>
      </controls>)";
    // An undeclared action's binds are not even read.
    EXPECT_EQ(Configure(body), "");
    EXPECT_EQ(Binds(0, 0, true), Strings{});
    EXPECT_EQ(Binds(1, 0, true), (Strings{"key 1+0"}));
}

// Copies multiply: each player copying the one before it 100 times, in
// 18 KB of text, would give the seventh player 100^6 times the first one's
// binds; a player that doubles its own binds in one repeated element does
// the same. Each player stops at 4096 binds and elements (player, default
// and bind elements each take one), with one error naming the file and the
// line from which the rest are left out. Player 3 reads its element, 41
// copies and 4054 binds; players 4 to 7 their element, two copies and 4093.
TEST_F(InputControlsTest, BindsThatCopiesMultiplyStopAtTheLimitOfEachPlayer) {
    // The first player holds one key and one button: 2 binds.
    const std::string first = "<player id=\"1\"><default action=\"jump\"><key>Z</key><button>A</button></default>";
    std::string chain = "<controls><action>jump</action>" + first + "</player>";
    for (int player = 2; player <= 7; player++) {
        chain += "\n<player id=\"" + std::to_string(player) + "\">";
        for (int i = 0; i < 100; i++)
            chain += "<default copy=\"key\" id=\"" + std::to_string(player - 1) + "\"/>";
        chain += "</player>";
    }
    chain += "</controls>";
    // Player 1 is repeated 64 times, and each time it copies its own keys, then its own buttons.
    // After ten repeats it holds 2048 binds and 32 other elements, 2080 in all. The eleventh
    // repeat adds its player element and a copy element, then 1024 keys, reaching 3106; after the
    // second copy element there is room for only 989 of 1024 buttons, which makes 4061 binds.
    std::string doubling = "<controls><action>jump</action>" + first + "</player>\n";
    for (int i = 0; i < 64; i++)
        doubling += "<player id=\"1\"><default copy=\"key\" id=\"1\"/><default copy=\"button\" id=\"1\"/></player>";
    doubling += "</controls>";

    struct Case {
        std::string body;
        std::vector<int> binds;
        std::vector<int> lines;  // of the error for each player; 0 for none
    } cases[] = {
        {chain, {2, 100, 4054, 4093, 4093, 4093, 4093}, {0, 0, 4, 5, 6, 7, 8}},
        {doubling, {4061}, {3}},
    };
    for (auto& c : cases) {
        std::string log = Configure(c.body);
        std::string expected;
        // The limit applies to the default and the current lists alike, because the current list
        // is copied from the default one.
        ASSERT_EQ(InputManager::GetPlayerCount(), (int)c.binds.size());
        for (size_t player = 0; player < c.binds.size(); player++) {
            EXPECT_EQ(InputManager::GetPlayerInputBindCount((unsigned)player, 0, true), c.binds[player]) << player;
            EXPECT_EQ(InputManager::GetPlayerInputBindCount((unsigned)player, 0, false), c.binds[player]) << player;
            if (c.lines[player])
                expected += "    ERROR: In \"GameConfig.xml\" on line " + std::to_string(c.lines[player]) +
                            ": Player " + std::to_string(player + 1) +
                            " has more than 4096 binds and elements; the rest are left out!\n";
        }
        EXPECT_EQ(log, expected);
        InputManager::Dispose();
        ResourceManager::Dispose();
    }
}

// Elements repeated past the room of their player are left out without
// work: each one that is read costs time for what it adds, not for the
// binds before it. A player element repeated after 4094 binds cloned those
// binds on every element (1.2 million of them took minutes); copies of a
// kind the source lacks walked its binds on every element. The error
// names the line of the first element left out.
TEST_F(InputControlsTest, RepeatedElementsAreLeftOutPastTheRoomOfTheirPlayer) {
    const int repeats = 10000;
    auto lines = [](const std::string& line, int count) {
        std::string text;
        for (int i = 0; i < count; i++)
            text += line + "\n";
        return text;
    };
    // Line 2 holds the actions; each element after it has a line of its own.
    const std::string head = "<controls><action>jump</action><action>duck</action>\n";
    struct Case {
        const char* name;
        std::string body;
        int player;
        int binds;
        int line;
    } cases[] = {
        {"players after 4094 binds",
         head + "<player id=\"1\">\n<default action=\"jump\">\n" + lines("<key>Z</key>", 4094) + "</default>\n" +
             "</player>\n" + lines("<player id=\"1\"/>", repeats) + "</controls>",
         0, 4094, 4 + 4094 + 3},
        {"copies of buttons from a player of keys",
         head + "<player id=\"1\"><default action=\"jump\">" + lines("<key>Z</key>", 4000) + "</default></player>" +
             "<player id=\"2\">\n" + lines("<default copy=\"button\" id=\"1\"/>", repeats) + "</player></controls>",
         1, 0, 4003 + 4096},
        {"defaults of an action without binds",
         head + "<player id=\"1\">\n" + lines("<default action=\"duck\"><mouse/></default>", repeats) +
             "</player></controls>",
         0, 0, 3 + 4096},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log = Configure(c.body);
        EXPECT_EQ(log, "    ERROR: In \"GameConfig.xml\" on line " + std::to_string(c.line) + ": Player " +
                           std::to_string(c.player + 1) +
                           " has more than 4096 binds and elements; the rest are left out!\n");
        EXPECT_EQ(InputManager::GetPlayerInputBindCount((unsigned)c.player, 0, false), c.binds);
        InputManager::Dispose();
        ResourceManager::Dispose();
    }
}

// Calling the parser directly logs without file and line. Flags: shift 1, ctrl 2, rctrl 64, lalt
// 128, ralt 256, numlock 512, capslock 1024. Words that parse keep their flags even when another
// word fails. A doubled or leading space yields an empty word that is reported, but a single
// trailing space is not.
TEST_F(InputControlsTest, ModifierWordsAreSplitAtEverySpace) {
    struct Case {
        const char* text;
        uint16_t flags;
        const char* log;
    } cases[] = {
        {"shift ctrl", 3, ""},
        {"lalt ralt numlock capslock", 128 | 256 | 512 | 1024, ""},
        {"", 0, ""},
        {"shift ", 1, ""},
        {"Shift", 0, "    ERROR: Unknown key modifier \"Shift\" for action \"jump\"!\n"},
        {"shift  ctrl", 3, "    ERROR: Unknown key modifier \"\" for action \"jump\"!\n"},
        {" rctrl", 64, "    ERROR: Unknown key modifier \"\" for action \"jump\"!\n"},
        {"shift alt-gr", 1, "    ERROR: Unknown key modifier \"alt-gr\" for action \"jump\"!\n"},
    };
    std::string name = "jump";
    for (auto& c : cases) {
        std::string text = c.text;
        CaptureOutput();
        EXPECT_EQ(InputManager::ParseKeyModifiers(text, name), c.flags) << '"' << c.text << '"';
        EXPECT_EQ(CapturedOutput(), c.log) << '"' << c.text << '"';
    }
}

// ---- the configured players in play -----------------------------------------------

class ConfiguredPlayersTest : public InputControlsTest {
protected:
    // SDL's controller subsystem must be up before the virtual pads are created, and the pads
    // exist before InputManager::Init and the configuration run.
    void SetUp() override {
        InputControlsTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        for (auto& pad : pads) {
            pad = std::make_unique<VirtualController>();
            ASSERT_TRUE(pad->IsAttached()) << SDL_GetError();
        }
        InputManager::Init();
        SyntheticKeyboard::Clear();
        ASSERT_EQ(Configure(TwoPlayers), "");
    }
    // The base TearDown disposes InputManager while the pads still exist; only after that are the
    // pads freed and SDL shut down.
    void TearDown() override {
        InputControlsTest::TearDown();
        for (auto& pad : pads)
            pad.reset();
        SDL_Quit();
    }

    // Pad 0 feeds player 1 and pad 1 feeds player 2, matching their controller indices 0 and 1.
    std::unique_ptr<VirtualController> pads[2];
};

TEST_F(ConfiguredPlayersTest, ActionStatesFrameByFrame) {
    struct Input {
        std::vector<int> keys;
        int mods = KMOD_NONE;
        bool pad0A = false, pad1A = false;
        int16_t pad0LeftX = 0;
        int16_t pad0TriggerRight = -32768;  // at rest
    };
    // Keyboard, controller and combined states of player 1's jump, left and
    // fire and player 2's jump.
    struct States {
        // Codes per frame: 0 idle, 1 pressed (and held), 2 held, 3 released. In frame 1 the
        // keyboard is held and the controller newly pressed, and the combined state is held (2),
        // not pressed.
        int keyboard, controller, combined;
    };
    struct Frame {
        Input input;
        States jump, left, fire, jump2;
    } frames[] = {
        {{{Key_Z}}, {1, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{{Key_Z}, 0, true}, {2, 1, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // Each player reads its own pad.
        {{{}, 0, true, true}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0}, {0, 1, 1}},
        {{{Key_SPACE}, 0, false, true}, {3, 3, 3}, {0, 0, 0}, {0, 0, 0}, {1, 2, 2}},
        // -0.8 past the deadzone 0.2 of -LEFTX.
        {{{}, 0, false, false, -26214}, {0, 0, 0}, {0, 1, 1}, {0, 0, 0}, {3, 3, 3}},
        {{{Key_LEFT}, 0, false, false, -26214}, {0, 0, 0}, {1, 2, 2}, {0, 0, 0}, {0, 0, 0}},
        // X needs shift and ctrl; the trigger's middle passes threshold 0.25.
        {{{Key_X}, KMOD_LSHIFT | KMOD_RCTRL, false, false, 0, 0}, {1, 0, 1}, {3, 3, 3}, {0, 1, 1}, {0, 0, 0}},
        {{{Key_X}, KMOD_LSHIFT}, {3, 0, 3}, {0, 0, 0}, {0, 3, 3}, {0, 0, 0}},
        {{}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };

    // Converts each code into the expected pressed, held and released answers for the keyboard,
    // the controller, and the call with no device, which gives the combined state.
    auto expectStates = [](unsigned player, unsigned action, const States& s, int frame) {
        EXPECT_EQ(InputManager::IsActionPressed(player, action, InputDevice_Keyboard), s.keyboard == 1)
            << "frame " << frame << ", player " << player << ", action " << action;
        EXPECT_EQ(InputManager::IsActionHeld(player, action, InputDevice_Keyboard),
                  s.keyboard == 1 || s.keyboard == 2)
            << "frame " << frame << ", player " << player << ", action " << action;
        EXPECT_EQ(InputManager::IsActionReleased(player, action, InputDevice_Keyboard), s.keyboard == 3)
            << "frame " << frame << ", player " << player << ", action " << action;
        EXPECT_EQ(InputManager::IsActionPressed(player, action, InputDevice_Controller), s.controller == 1)
            << "frame " << frame << ", player " << player << ", action " << action;
        EXPECT_EQ(InputManager::IsActionHeld(player, action, InputDevice_Controller),
                  s.controller == 1 || s.controller == 2)
            << "frame " << frame << ", player " << player << ", action " << action;
        EXPECT_EQ(InputManager::IsActionReleased(player, action, InputDevice_Controller), s.controller == 3)
            << "frame " << frame << ", player " << player << ", action " << action;
        EXPECT_EQ(InputManager::IsActionPressed(player, action), s.combined == 1)
            << "frame " << frame << ", player " << player << ", action " << action;
        EXPECT_EQ(InputManager::IsActionHeld(player, action), s.combined == 1 || s.combined == 2)
            << "frame " << frame << ", player " << player << ", action " << action;
        EXPECT_EQ(InputManager::IsActionReleased(player, action), s.combined == 3)
            << "frame " << frame << ", player " << player << ", action " << action;
    };

    int frame = 0;
    for (auto& f : frames) {
        // Clearing every frame leaves down only the keys listed for that frame.
        SyntheticKeyboard::Clear();
        for (int key : f.input.keys)
            SyntheticKeyboard::SetKey(key, true);
        SDL_SetModState((SDL_Keymod)f.input.mods);
        pads[0]->SetButton(SDL_CONTROLLER_BUTTON_A, f.input.pad0A);
        pads[1]->SetButton(SDL_CONTROLLER_BUTTON_A, f.input.pad1A);
        // -26214 is about -0.8 of the axis range; the trigger's rest is -32768, and 0 is the
        // middle of its range.
        pads[0]->SetAxis(SDL_CONTROLLER_AXIS_LEFTX, f.input.pad0LeftX);
        pads[0]->SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, f.input.pad0TriggerRight);
        RunInputFrame();

        expectStates(0, Jump, f.jump, frame);
        expectStates(0, Left, f.left, frame);
        expectStates(0, Fire, f.fire, frame);
        expectStates(1, Jump, f.jump2, frame);
        // Player 2 has no binds for "left", so it must stay idle in every frame.
        expectStates(1, Left, {0, 0, 0}, frame);
        frame++;
    }
}

}  // namespace
