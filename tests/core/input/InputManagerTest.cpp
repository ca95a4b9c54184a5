/*
 * Tests InputManager's device layer below actions. Keyboard keys and mouse buttons are tracked
 * across polls with pressed and released edges, including taps that begin and end between two
 * polls. Scancodes and key numbers out of range are ignored, SDL modifiers map to plain and sided
 * flags, and touch queries stay within range. Events come from SyntheticKeyboard and
 * SyntheticMouse, and SDL's own state arrays are set next to them. The last test checks that
 * Application::RunUpdates polls before each update. SDL is started before InputManager::Init, and
 * InputManager is disposed before SDL_Quit.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/Clock.h"
#include "core/input/InputManager.h"
#include "scene/Scene.h"
#include "support/SyntheticInput.h"

namespace {

class InputManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        InputManager::Init();
        SyntheticKeyboard::Clear();
    }
    void TearDown() override {
        InputManager::Dispose();
        SDL_Quit();
    }
};

// A key reports pressed only on the first poll after it goes down and released only on the first
// poll after it comes up. Between polls, every query returns the same answer.
TEST_F(InputManagerTest, KeysArePressedDownAndReleasedAcrossPolls) {
    struct Frame {
        bool down;
        bool isDown, pressed, released;
    } frames[] = {
        {false, false, false, false},
        {true, true, true, false},
        {true, true, false, false},
        {true, true, false, false},
        {false, false, false, true},
        {false, false, false, false},
    };
    int frame = 0;
    for (auto& f : frames) {
        SyntheticKeyboard::SetKey(Key_SEMICOLON, f.down);
        InputManager::Poll();
        for (int query = 0; query < 2; query++) {  // asking twice changes nothing
            EXPECT_EQ(InputManager::IsKeyDown(Key_SEMICOLON), f.isDown) << "frame " << frame;
            EXPECT_EQ(InputManager::IsKeyPressed(Key_SEMICOLON), f.pressed) << "frame " << frame;
            EXPECT_EQ(InputManager::IsKeyReleased(Key_SEMICOLON), f.released) << "frame " << frame;
        }
        // Setting one key must not make another one down.
        EXPECT_FALSE(InputManager::IsKeyDown(Key_BACKSLASH));
        frame++;
    }
}

// What SDL's key events between two polls leave in the next updates. A tap
// (down and up again before the poll) is one short press: down and
// pressed for one update, released in the next; a key that went down
// again since the last poll is pressed again. SDL's key state, which its
// driver changes together with the events, decides the rest.
TEST_F(InputManagerTest, KeysTappedBetweenPollsArePressedForOneUpdate) {
    // PRESS and LET_GO change the key state and push an event. HOLD_REPEATING pushes only repeat
    // events, which must not count as a new press. UP_ONLY pushes a release for a key that was
    // never down, so nothing is reported.
    enum { NONE, TAP, TWO_TAPS, PRESS, HOLD_REPEATING, LET_GO, UP_ONLY };
    struct Update {
        int events;
        bool isDown, pressed, released;
    };
    struct Case {
        const char* what;
        std::vector<Update> updates;
    } cases[] = {
        {"one tap", {{TAP, true, true, false}, {NONE, false, false, true}, {NONE, false, false, false}}},
        {"two taps", {{TWO_TAPS, true, true, false}, {NONE, false, false, true}}},
        {"taps in a row", {{TAP, true, true, false}, {TAP, true, true, false}, {NONE, false, false, true}}},
        {"pressed and held",
         {{PRESS, true, true, false},
          {HOLD_REPEATING, true, false, false},
          {NONE, true, false, false},
          {LET_GO, false, false, true},
          {NONE, false, false, false}}},
        {"let go and pressed again",
         {{PRESS, true, true, false}, {TAP, true, true, false}, {LET_GO, false, false, true}}},
        {"let go only", {{UP_ONLY, false, false, false}}},
    };
    for (const Case& c : cases) {
        // Two polls on a cleared keyboard use up any press or release left from the previous case.
        SyntheticKeyboard::Clear();
        InputManager::Poll();
        InputManager::Poll();
        int update = 0;
        for (const Update& u : c.updates) {
            switch (u.events) {
            case TAP:
                SyntheticKeyboard::Tap(Key_SPACE);
                break;
            case TWO_TAPS:
                SyntheticKeyboard::Tap(Key_SPACE);
                SyntheticKeyboard::Tap(Key_SPACE);
                break;
            case PRESS:
                SyntheticKeyboard::SetKey(Key_SPACE, true);
                SyntheticKeyboard::PushKey(Key_SPACE, true);
                break;
            case HOLD_REPEATING:
                SyntheticKeyboard::PushKey(Key_SPACE, true, true);
                SyntheticKeyboard::PushKey(Key_SPACE, true, true);
                break;
            case LET_GO:
                SyntheticKeyboard::SetKey(Key_SPACE, false);
                SyntheticKeyboard::PushKey(Key_SPACE, false);
                break;
            case UP_ONLY:
                SyntheticKeyboard::PushKey(Key_SPACE, false);
                break;
            }
            InputManager::Poll();
            EXPECT_EQ(InputManager::IsKeyDown(Key_SPACE), u.isDown) << c.what << ", update " << update;
            EXPECT_EQ(InputManager::IsKeyPressed(Key_SPACE), u.pressed) << c.what << ", update " << update;
            EXPECT_EQ(InputManager::IsKeyReleased(Key_SPACE), u.released) << c.what << ", update " << update;
            EXPECT_FALSE(InputManager::IsKeyDown(Key_Z));
            update++;
        }
    }
}

// Scancodes beyond the ones the engine keeps are left alone.
TEST_F(InputManagerTest, KeyEventsOfUnknownScancodesAreIgnored) {
    // Both scancodes lie at or beyond NUM_KEYBOARD_STATES, so their key-down events must leave
    // every stored state at 0.
    for (int scancode : {NUM_KEYBOARD_STATES, SDL_NUM_SCANCODES - 1}) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.scancode = (SDL_Scancode)scancode;
        SDL_PushEvent(&event);
    }
    InputManager::Poll();
    for (int scancode = 0; scancode < NUM_KEYBOARD_STATES; scancode++)
        EXPECT_EQ(InputManager::KeyboardState[scancode], 0) << scancode;
}

TEST_F(InputManagerTest, KeysOutsideTheEngineRangeAreNeverDown) {
    int count = 0;
    // Writing 1 into SDL's own state array makes every key down for the next poll.
    Uint8* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    memset(keys, 1, (size_t)count);
    InputManager::Poll();
    for (int key = 0; key < NUM_KEYBOARD_KEYS; key++)
        ASSERT_TRUE(InputManager::IsKeyDown(key)) << key;
    // Negative, past-the-end and extreme key numbers answer false to every query.
    for (int key : {-1, (int)NUM_KEYBOARD_KEYS, 1000, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(InputManager::IsKeyDown(key)) << key;
        EXPECT_FALSE(InputManager::IsKeyPressed(key)) << key;
        EXPECT_FALSE(InputManager::IsKeyReleased(key)) << key;
    }
}

// Each side sets its own bit together with the plain bit: left shift gives 9, plain shift 1 plus
// left shift 8, and right ctrl gives 66, ctrl 2 plus right ctrl 64. GUI, mode and scroll lock map
// to no flag.
TEST_F(InputManagerTest, ModifiersSetTheirSidedAndPlainFlags) {
    struct Case {
        int sdl;
        uint16_t flags;
    } cases[] = {
        {KMOD_NONE, 0},
        {KMOD_LSHIFT, 9},
        {KMOD_RSHIFT, 17},
        {KMOD_LSHIFT | KMOD_RSHIFT, 25},
        {KMOD_LCTRL, 34},
        {KMOD_RCTRL, 66},
        {KMOD_LALT, 132},
        {KMOD_RALT, 260},
        {KMOD_NUM, 512},
        {KMOD_CAPS, 1024},
        {KMOD_LGUI | KMOD_RGUI | KMOD_MODE | KMOD_SCROLL, 0},
        {KMOD_LCTRL | KMOD_RALT | KMOD_CAPS, 34 | 260 | 1024},
    };
    for (auto& c : cases) {
        SDL_SetModState((SDL_Keymod)c.sdl);
        InputManager::Poll();
        EXPECT_EQ(InputManager::KeymodState, c.flags) << std::hex << c.sdl;
    }

    SDL_SetModState((SDL_Keymod)(KMOD_LSHIFT | KMOD_RSHIFT));
    InputManager::Poll();
    // A mask of 0 asks for nothing and always passes. Shift with ctrl fails because ctrl is not
    // held.
    EXPECT_TRUE(InputManager::CheckKeyModifiers(0));
    EXPECT_TRUE(InputManager::CheckKeyModifiers(KeyMod_SHIFT));
    EXPECT_TRUE(InputManager::CheckKeyModifiers(KeyMod_LSHIFT | KeyMod_RSHIFT));
    EXPECT_FALSE(InputManager::CheckKeyModifiers(KeyMod_SHIFT | KeyMod_CTRL));
}

// Bit values: left 1, right 4, X2 16. L|R gives down 5 with pressed 4, since only right is new.
// R|X2 gives 20, pressing 16 and releasing 1. 0x1FF keeps the low eight bits, 0xFF, so pressed is
// 0xFF without 20, which is 0xEB.
TEST_F(InputManagerTest, MouseButtonsReportTheirChanges) {
    // Nothing moves the mouse here: SDL's mask stays empty.
    InputManager::Poll();
    EXPECT_EQ(InputManager::MouseDown, 0);

    struct Step {
        uint32_t mask;
        int down, pressed, released;
    } steps[] = {
        {SDL_BUTTON_LMASK, 1, 1, 0},
        {SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, 5, 4, 0},
        {SDL_BUTTON_RMASK | SDL_BUTTON_X2MASK, 20, 16, 1},
        {0x1FF, 0xFF, 0xEB, 0},  // bits above 7 are not buttons here
        {0, 0, 0, 0xFF},
    };
    for (auto& s : steps) {
        InputManager::UpdateMouseButtons(s.mask);
        EXPECT_EQ(InputManager::MouseDown, s.down) << s.mask;
        EXPECT_EQ(InputManager::MousePressed, s.pressed) << s.mask;
        EXPECT_EQ(InputManager::MouseReleased, s.released) << s.mask;
    }
}

// Mouse buttons keep the keys' rule: a button that SDL reported going down
// since the last poll is down and pressed in the next update, even when it
// was let go before it (a tap), and released in the one after. SDL's
// button mask, which its driver changes together with the events, decides
// the rest.
TEST_F(InputManagerTest, MouseButtonsTappedBetweenPollsArePressedForOneUpdate) {
    // Each update pushes button events, then passes a mask standing for SDL's current state. A tap
    // leaves the mask at 0, yet the button must still be down and pressed.
    const int L = SDL_BUTTON_LMASK, R = SDL_BUTTON_RMASK;
    struct Event {
        int button;
        bool down;
    };
    const std::vector<Event> tapLeft = {{SDL_BUTTON_LEFT, true}, {SDL_BUTTON_LEFT, false}};
    struct Update {
        std::vector<Event> events;
        uint32_t mask;
        int down, pressed, released;
    };
    struct Case {
        const char* what;
        std::vector<Update> updates;
    } cases[] = {
        {"one tap", {{tapLeft, 0, L, L, 0}, {{}, 0, 0, 0, L}, {{}, 0, 0, 0, 0}}},
        {"two taps", {{{tapLeft[0], tapLeft[1], tapLeft[0], tapLeft[1]}, 0, L, L, 0}, {{}, 0, 0, 0, L}}},
        {"taps in a row", {{tapLeft, 0, L, L, 0}, {tapLeft, 0, L, L, 0}, {{}, 0, 0, 0, L}}},
        {"pressed, held and let go",
         {{{tapLeft[0]}, L, L, L, 0}, {{}, L, L, 0, 0}, {{tapLeft[1]}, 0, 0, 0, L}, {{}, 0, 0, 0, 0}}},
        {"let go and pressed again while held",
         {{{tapLeft[0]}, L, L, L, 0}, {{tapLeft[1], tapLeft[0]}, L, L, L, 0}, {{tapLeft[1]}, 0, 0, 0, L}}},
        {"the right button tapped while the left is held",
         {{{tapLeft[0]}, L, L, L, 0},
          {{{SDL_BUTTON_RIGHT, true}, {SDL_BUTTON_RIGHT, false}}, L, L | R, R, 0},
          {{}, L, L, 0, R}}},
        {"let go only", {{{tapLeft[1]}, 0, 0, 0, 0}}},
        {"buttons outside the mask's eight", {{{{0, true}, {9, true}, {255, true}}, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        // Two updates with an empty mask use up any edges left from the previous case.
        InputManager::UpdateMouseButtons(0);
        InputManager::UpdateMouseButtons(0);
        int update = 0;
        for (const Update& u : c.updates) {
            for (const Event& event : u.events)
                SyntheticMouse::PushButton(event.button, event.down);
            InputManager::UpdateMouseButtons(u.mask);
            EXPECT_EQ(InputManager::MouseDown, u.down) << c.what << ", update " << update;
            EXPECT_EQ(InputManager::MousePressed, u.pressed) << c.what << ", update " << update;
            EXPECT_EQ(InputManager::MouseReleased, u.released) << c.what << ", update " << update;
            update++;
        }
    }

    // The same through a poll, which reads SDL's mask (empty here).
    SyntheticMouse::Tap(SDL_BUTTON_MIDDLE);
    InputManager::Poll();
    EXPECT_EQ(InputManager::MousePressed, SDL_BUTTON_MMASK);
    InputManager::Poll();
    EXPECT_EQ(InputManager::MouseReleased, SDL_BUTTON_MMASK);
}

// Indices -1 and NUM_TOUCH_STATES are just outside the range and must read as 0 and false.
TEST_F(InputManagerTest, TouchStaysIdleAndRangeChecked) {
    ASSERT_NE(InputManager::TouchStates, nullptr);
    InputManager::Poll();
    for (int i = -1; i <= NUM_TOUCH_STATES; i++) {
        EXPECT_EQ(InputManager::TouchGetX(i), 0.0f);
        EXPECT_EQ(InputManager::TouchGetY(i), 0.0f);
        EXPECT_FALSE(InputManager::TouchIsDown(i));
        EXPECT_FALSE(InputManager::TouchIsPressed(i));
        EXPECT_FALSE(InputManager::TouchIsReleased(i));
    }
    // Writing a state directly shows that queries read TouchStates as is.
    InputManager::TouchStates[7].Down = true;
    EXPECT_TRUE(InputManager::TouchIsDown(7));
    EXPECT_FALSE(InputManager::TouchIsDown(8));

    // After Dispose, TouchStates is null and queries still return false.
    InputManager::Dispose();
    EXPECT_EQ(InputManager::TouchStates, nullptr);
    EXPECT_FALSE(InputManager::TouchIsDown(7));
}

// The clock is started and any pending next-scene name and restart flag are cleared before updates
// run.
TEST_F(InputManagerTest, InputIsPolledBeforeEveryUpdate) {
    Clock::Init();
    Scene::NextScene[0] = '\0';
    Scene::DoRestart = false;

    SyntheticKeyboard::SetKey(Key_SPACE, true);
    Application::RunUpdates(1);
    EXPECT_TRUE(InputManager::IsKeyPressed(Key_SPACE));

    // Released, then two updates in one pass: the first reports the
    // release, the second no longer does.
    SyntheticKeyboard::SetKey(Key_SPACE, false);
    Application::RunUpdates(1);
    EXPECT_TRUE(InputManager::IsKeyReleased(Key_SPACE));
    SyntheticKeyboard::SetKey(Key_SPACE, true);
    Application::RunUpdates(1);
    SyntheticKeyboard::SetKey(Key_SPACE, false);
    // Each of the two updates polls. The first reports the release, and the second sees no change,
    // so nothing is released any more.
    Application::RunUpdates(2);
    EXPECT_FALSE(InputManager::IsKeyDown(Key_SPACE));
    EXPECT_FALSE(InputManager::IsKeyReleased(Key_SPACE));

    // A tap between two frames is pressed in the first update of the
    // next pass and released in its second.
    SyntheticKeyboard::Tap(Key_SPACE);
    Application::RunUpdates(1);
    EXPECT_TRUE(InputManager::IsKeyPressed(Key_SPACE));
    Application::RunUpdates(1);
    EXPECT_TRUE(InputManager::IsKeyReleased(Key_SPACE));
}

}  // namespace
