/*
 * Drives InputManager with a synthetic keyboard and a virtual SDL game controller, one
 * RunInputFrame update at a time, and checks the idle, pressed, held and released states it
 * reports for each device and combined. It also covers analog values, neutral answers for
 * out-of-range ids, action registration, and bind lists: their ownership, replacement, defaults
 * and cloning. The manager is static state shared by all tests, so each test that registers
 * players or actions ends with Dispose, either in TearDown or inline. Apply rebuilds the whole
 * device state before every update, so nothing pressed carries over unless it is listed again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include <SDL2/SDL.h>

#include "core/input/InputBind.h"
#include "core/input/InputManager.h"
#include "core/input/InputPlayer.h"
#include "support/SyntheticInput.h"

namespace {

// Ids match the order in which SetUp registers the action names, because RegisterAction hands out
// ids 0, 1, 2 and 3 in turn.
enum { Jump, Fire, Left, Right, NumTestActions };

// Returns a heap bind. A successful AddPlayerInputBind passes it to the player's list; a refused
// one leaves it with the caller to delete.
KeyboardBind* MakeKey(int key, uint16_t modifiers = 0) {
    auto* bind = new KeyboardBind();
    bind->Key = key;
    bind->Modifiers = modifiers;
    return bind;
}

ControllerButtonBind* MakeButton(int button) {
    auto* bind = new ControllerButtonBind();
    bind->Button = button;
    return bind;
}

// The defaults give no deadzone and the same 0.5 threshold a default-constructed axis bind has.
ControllerAxisBind* MakeAxis(int axis, bool negative, double deadzone = 0.0, double threshold = 0.5) {
    auto* bind = new ControllerAxisBind();
    bind->Axis = axis;
    bind->AxisNegative = negative;
    bind->AxisDeadzone = deadzone;
    bind->AxisDigitalThreshold = threshold;
    return bind;
}

// The state a device (or, with device -1, the combined state) reports
// through the public queries: 0 idle, 1 pressed, 2 held, 3 released.
int ReportedState(unsigned player, unsigned action, int device) {
    // Released is checked first, then pressed, then held, so one number stands for the three
    // flags. For example, pressed true and held true gives 1, and held alone gives 2.
    bool pressed, held, released;
    // A device of -1 selects the overloads without a device argument, which report the state
    // combined across devices.
    if (device < 0) {
        pressed = InputManager::IsActionPressed(player, action);
        held = InputManager::IsActionHeld(player, action);
        released = InputManager::IsActionReleased(player, action);
    }
    else {
        pressed = InputManager::IsActionPressed(player, action, (unsigned)device);
        held = InputManager::IsActionHeld(player, action, (unsigned)device);
        released = InputManager::IsActionReleased(player, action, (unsigned)device);
    }
    // Checked on every query: a press without held would make the returned number hide a broken
    // state.
    EXPECT_FALSE(pressed && !held) << "a pressed action is also held";
    if (released)
        return InputState_Released;
    if (pressed)
        return InputState_Pressed;
    return held ? InputState_Held : InputState_Idle;
}

// Player 0 reads controller slot 0, a virtual pad; its binds:
//   Jump: keys Z and X, button A; Fire: key C with Ctrl;
//   Left: -LEFTX with deadzone 0.2; Right: LEFTX, no deadzone. Both threshold 0.5.
class InputPlayerTest : public testing::Test {
protected:
    // The game controller subsystem must be up before the virtual pad can attach, and the pad
    // exists before InputManager::Init runs.
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        pad = std::make_unique<VirtualController>();
        ASSERT_TRUE(pad->IsAttached()) << SDL_GetError();
        InputManager::Init();
        SyntheticKeyboard::Clear();

        // The manager must be empty here, or the player would not get id 0.
        ASSERT_EQ(InputManager::AddPlayer(), 0);
        // Controller slot 0 is the virtual pad attached above.
        InputManager::SetPlayerControllerIndex(0, 0);
        for (const char* name : {"jump", "fire", "left", "right"})
            InputManager::RegisterAction(name);
        Bind(Jump, MakeKey(Key_Z));
        Bind(Jump, MakeKey(Key_X));
        Bind(Jump, MakeButton(Button_A));
        Bind(Fire, MakeKey(Key_C, KeyMod_CTRL));
        Bind(Left, MakeAxis(Axis_LEFTX, true, 0.2));
        Bind(Right, MakeAxis(Axis_LEFTX, false));
    }
    // Steps run in the reverse order of SetUp: the manager first, then the pad, then SDL.
    void TearDown() override {
        InputManager::Dispose();
        pad.reset();
        SDL_Quit();
    }

    // AddPlayerInputBind returns -1 when it refuses; false targets the current list rather than
    // the defaults. ASSERT inside a helper only leaves the helper, but it still fails the test.
    static void Bind(unsigned action, InputBind* bind, unsigned player = 0) {
        ASSERT_NE(InputManager::AddPlayerInputBind(player, action, bind, false), -1);
    }

    // The full device state for one update. A default Input means no keys, no modifiers, button A
    // up and the stick centred.
    struct Input {
        std::vector<int> keys;
        int mods = KMOD_NONE;
        bool buttonA = false;
        int16_t leftX = 0;
        std::vector<int> taps = {};  // pressed and let go since the last update
        bool tapA = false;           // button A likewise
    };

    // The keyboard is cleared first, so any key not listed again reads as let go. Taps press and
    // let go before the update. The button tap comes before SetButton, so the level seen at the
    // update is buttonA; then exactly one update runs.
    void Apply(const Input& input) {
        SyntheticKeyboard::Clear();
        for (int key : input.keys)
            SyntheticKeyboard::SetKey(key, true);
        for (int key : input.taps)
            SyntheticKeyboard::Tap(key);
        SDL_SetModState((SDL_Keymod)input.mods);
        if (input.tapA)
            pad->Tap(SDL_CONTROLLER_BUTTON_A);
        pad->SetButton(SDL_CONTROLLER_BUTTON_A, input.buttonA);
        pad->SetAxis(SDL_CONTROLLER_AXIS_LEFTX, input.leftX);
        RunInputFrame();
    }

    std::unique_ptr<VirtualController> pad;
};

// Each frame lists the expected keyboard, controller and combined states, with 0 idle, 1 pressed,
// 2 held and 3 released.
TEST_F(InputPlayerTest, ActionStatesFrameByFrame) {
    struct Frame {
        Input input;
        // Combined is not simply the larger of the two device states. Pressing X while Z is held
        // gives keyboard 2 and combined 1, and combined stays held until the last device lets go.
        int keyboard, controller, combined;
    };
    struct Scenario {
        const char* name;
        unsigned action;
        std::vector<Frame> frames;
    } scenarios[] = {
        {"a key pressed, held for three updates, let go", Jump,
         {{{{Key_Z}}, 1, 0, 1}, {{{Key_Z}}, 2, 0, 2}, {{{Key_Z}}, 2, 0, 2}, {{}, 3, 0, 3}, {{}, 0, 0, 0}}},
        {"a second key of the action keeps it held; combined reports the press", Jump,
         {{{{Key_Z}}, 1, 0, 1},
          {{{Key_Z}}, 2, 0, 2},
          {{{Key_Z, Key_X}}, 2, 0, 1},
          {{{Key_X}}, 2, 0, 2},
          {{}, 3, 0, 3}}},
        {"the modifier before the key", Fire,
         {{{{}, KMOD_LCTRL}, 0, 0, 0},
          {{{Key_C}, KMOD_LCTRL}, 1, 0, 1},
          {{{Key_C}, KMOD_RCTRL}, 2, 0, 2},
          {{{Key_C}}, 3, 0, 3},
          {{{Key_C}}, 0, 0, 0}}},
        {"the modifier after the key: held with no press", Fire,
         {{{{Key_C}}, 0, 0, 0}, {{{Key_C}, KMOD_LCTRL}, 2, 0, 2}, {{}, 3, 0, 3}}},
        {"extra modifiers do not stop a match", Fire,
         {{{{Key_C}, KMOD_LCTRL | KMOD_LSHIFT | KMOD_NUM}, 1, 0, 1}}},
        {"a controller button", Jump,
         {{{{}, 0, true}, 0, 1, 1}, {{{}, 0, true}, 0, 2, 2}, {{}, 0, 3, 3}, {{}, 0, 0, 0}}},
        {"the keyboard lets go first: it stays held until the controller lets go", Jump,
         {{{{Key_Z}}, 1, 0, 1},
          {{{Key_Z}, 0, true}, 2, 1, 2},
          {{{}, 0, true}, 2, 2, 2},
          {{}, 3, 3, 3},
          {{}, 0, 0, 0}}},
        {"a device that stops reporting keeps its last state while the other holds", Jump,
         {{{{Key_X}, 0, true}, 1, 1, 1}, {{{Key_X}}, 2, 1, 2}, {{{Key_X}}, 2, 1, 2}, {{}, 3, 3, 3}}},
        {"a negative axis fires past its deadzone", Left,
         {{{{}, 0, false, -6553}, 0, 0, 0},    // inside the deadzone
          {{{}, 0, false, -26214}, 0, 1, 1},   // -0.8 rescales to -0.6
          {{{}, 0, false, -32768}, 0, 2, 2},
          {{{}, 0, false, -19661}, 0, 3, 3},   // -0.6 rescales to -0.3
          {{{}, 0, false, 32767}, 0, 0, 0}}},  // the positive side is another direction
        {"a key tapped between two updates: pressed in one, released in the next", Jump,
         {{{{}, 0, false, 0, {Key_Z}}, 1, 0, 1}, {{}, 3, 0, 3}, {{}, 0, 0, 0}}},
        {"a button tapped between two updates: pressed in one, released in the next", Jump,
         {{{{}, 0, false, 0, {}, true}, 0, 1, 1}, {{}, 0, 3, 3}, {{}, 0, 0, 0}}},
        {"taps in two updates in a row are two presses", Jump,
         {{{{}, 0, false, 0, {Key_X}}, 1, 0, 1}, {{{}, 0, false, 0, {Key_Z}}, 1, 0, 1}, {{}, 3, 0, 3}}},
        {"the threshold is strict", Right,
         {{{{}, 0, false, 16383}, 0, 0, 0},  // 0.49998
          {{{}, 0, false, 16711}, 0, 1, 1},  // 0.51
          {{{}, 0, false, 16384}, 0, 2, 2},  // 0.50002
          {{{}, 0, false, -32768}, 0, 3, 3}}},
    };

    // In the Fire cases, Ctrl pressed before C gives a press. Switching LCTRL to RCTRL keeps it
    // held, and dropping Ctrl releases it though C is still down. Ctrl added after C gives held
    // with no press, and extra modifiers still match.
    for (auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // Start each scenario from rest.
        Apply({});
        // A release caused by the previous scenario shows for one update before going idle, so two
        // empty updates are needed to reach rest.
        Apply({});
        int frame = 0;
        for (auto& f : scenario.frames) {
            // In the axis cases the comments trace the numbers: -26214 is -0.8, which the 0.2
            // deadzone turns into -0.6 and past the 0.5 threshold. -19661 gives -0.3, a release.
            // For Right, 16383 is 0.49998 and stays idle, while 16384 at 0.50002 counts, so the
            // threshold is strict.
            Apply(f.input);
            EXPECT_EQ(ReportedState(0, scenario.action, InputDevice_Keyboard), f.keyboard) << "frame " << frame;
            EXPECT_EQ(ReportedState(0, scenario.action, InputDevice_Controller), f.controller)
                << "frame " << frame;
            EXPECT_EQ(ReportedState(0, scenario.action, -1), f.combined) << "frame " << frame;
            frame++;
        }
    }
}

// Each frame gives the expected any-action answers, combined and keyboard-only, and whether each
// device counts as in use after that update.
TEST_F(InputPlayerTest, AnyActionAndDeviceUse) {
    struct Frame {
        Input input;
        bool anyHeld, anyPressed, anyReleased;
        bool keyboardHeld, keyboardPressed, keyboardReleased;
        bool usingKeyboard, usingController;
    } frames[] = {
        // Pressed, not yet counted as held on its device.
        {{{Key_Z}}, false, true, false, false, true, false, true, false},
        {{{Key_Z}}, true, false, false, true, false, false, true, false},
        // The controller takes over in the update the key goes up: no release.
        {{{}, 0, true}, false, true, false, false, false, false, false, true},
        {{}, false, false, true, false, false, true, false, false},
        {{}, false, false, false, false, false, false, false, false},
    };
    int frame = 0;
    for (auto& f : frames) {
        // On the first Z update only the press shows, with no device held. When the pad takes over
        // as Z goes up, no release is reported and only the controller is in use. The keyboard
        // release appears one update later, with neither device in use.
        Apply(f.input);
        EXPECT_EQ(InputManager::IsAnyActionHeld(0), f.anyHeld) << frame;
        EXPECT_EQ(InputManager::IsAnyActionPressed(0), f.anyPressed) << frame;
        EXPECT_EQ(InputManager::IsAnyActionReleased(0), f.anyReleased) << frame;
        EXPECT_EQ(InputManager::IsAnyActionHeld(0, InputDevice_Keyboard), f.keyboardHeld) << frame;
        EXPECT_EQ(InputManager::IsAnyActionPressed(0, InputDevice_Keyboard), f.keyboardPressed) << frame;
        EXPECT_EQ(InputManager::IsAnyActionReleased(0, InputDevice_Keyboard), f.keyboardReleased) << frame;
        EXPECT_EQ(InputManager::IsPlayerUsingDevice(0, InputDevice_Keyboard), f.usingKeyboard) << frame;
        EXPECT_EQ(InputManager::IsPlayerUsingDevice(0, InputDevice_Controller), f.usingController) << frame;
        frame++;
    }
    // In the first update of a press the action itself is held.
    Apply({{Key_X}});
    // The combined state of the action already counts as held on the first update of a press,
    // while the keyboard's any-held answer does not yet.
    EXPECT_TRUE(InputManager::IsActionHeld(0, Jump));
    EXPECT_FALSE(InputManager::IsAnyActionHeld(0, InputDevice_Keyboard));
}

// Player 1 gets no controller index, which starts at -1, so the pad feeds only player 0.
TEST_F(InputPlayerTest, AnalogValues) {
    ASSERT_EQ(InputManager::AddPlayer(), 1);  // no controller
    Bind(Jump, MakeButton(Button_A), 1);
    Bind(Left, MakeAxis(Axis_LEFTX, true, 0.2), 1);

    // -26214 with deadzone 0.2 reads -0.6, as in the frame-by-frame case. Player 1 reads 0 and is
    // not held, since it has no pad.
    Apply({{}, 0, false, -26214});
    EXPECT_NEAR(InputManager::GetAnalogActionInput(0, Left), -0.6f, 1e-4);
    EXPECT_EQ(InputManager::GetAnalogActionInput(1, Left), 0.0f);
    EXPECT_FALSE(InputManager::IsActionHeld(1, Left));

    // The reading itself, whatever the direction the bind reads.
    Apply({{}, 0, false, 32767});
    // The Left bind reads the negative direction, yet the analog value is the raw stick reading
    // after the deadzone, here 1.0 at full right.
    EXPECT_FLOAT_EQ(InputManager::GetAnalogActionInput(0, Left), 1.0f);

    Apply({{}, 0, true});
    // A held button gives 1.0. When no button is held, the value follows the combined state: 1.0
    // while Z or Ctrl+C holds an action, 0.0 at rest.
    EXPECT_EQ(InputManager::GetAnalogActionInput(0, Jump), 1.0f);
    EXPECT_EQ(InputManager::GetAnalogActionInput(1, Jump), 0.0f);
    EXPECT_FALSE(InputManager::IsActionHeld(1, Jump));

    // A button not held gives way to the combined state.
    Apply({{Key_Z}});
    EXPECT_EQ(InputManager::GetAnalogActionInput(0, Jump), 1.0f);
    Apply({});
    EXPECT_EQ(InputManager::GetAnalogActionInput(0, Jump), 0.0f);
    Apply({{Key_C}, KMOD_LCTRL});
    EXPECT_EQ(InputManager::GetAnalogActionInput(0, Fire), 1.0f);
}

// Binds with keys, buttons and axes outside their ranges are still accepted, as Bind asserts, but
// must never fire.
TEST_F(InputPlayerTest, OutOfRangeNumbersGiveNeutralAnswers) {
    InputManager::RegisterAction("odd");
    unsigned odd = (unsigned)InputManager::GetActionID("odd");
    Bind(odd, MakeKey(500));
    Bind(odd, MakeKey(-7, KeyMod_SHIFT));
    Bind(odd, MakeKey(NUM_KEYBOARD_KEYS));
    Bind(odd, MakeButton(99));
    Bind(odd, MakeButton(-5));
    Bind(odd, MakeAxis(42, false));
    Bind(odd, MakeAxis(-3, true));

    // Everything down: keys, modifiers, every button, every axis.
    int count = 0;
    // Every entry of SDL's keyboard state array is set to 1, so every scancode reads down,
    // alongside Shift and every pad button.
    Uint8* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    memset(keys, 1, (size_t)count);
    SDL_SetModState(KMOD_SHIFT);
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; button++)
        pad->SetButton((SDL_GameControllerButton)button, true);
    RunInputFrame();
    EXPECT_FALSE(InputManager::IsActionHeld(0, odd));
    EXPECT_EQ(InputManager::GetAnalogActionInput(0, odd), 0.0f);
    // Jump still fires in the same update, showing input reaches the player while the odd binds
    // stay silent.
    EXPECT_TRUE(InputManager::IsActionHeld(0, Jump));

    unsigned none = (unsigned)-1;
    // Only player 0 exists, so players 1, 7 and -1 (as unsigned) must give false, 0, -1 or null
    // from every query. The setters must change nothing.
    for (unsigned player : {1u, 7u, none}) {
        EXPECT_FALSE(InputManager::IsActionHeld(player, Jump));
        EXPECT_FALSE(InputManager::IsActionPressed(player, Jump, 0));
        EXPECT_FALSE(InputManager::IsAnyActionHeld(player));
        EXPECT_FALSE(InputManager::IsAnyActionReleased(player, 1));
        EXPECT_FALSE(InputManager::IsPlayerUsingDevice(player, 0));
        EXPECT_EQ(InputManager::GetAnalogActionInput(player, Jump), 0.0f);
        EXPECT_EQ(InputManager::GetPlayerControllerIndex(player), -1);
        EXPECT_EQ(InputManager::GetPlayerInputBind(player, Jump, 0, false), nullptr);
        EXPECT_EQ(InputManager::GetPlayerInputBindCount(player, Jump, false), 0);
        EXPECT_FALSE(InputManager::RemovePlayerInputBind(player, Jump, 0, false));
        InputManager::SetPlayerControllerIndex(player, 0);
        InputManager::ClearPlayerBinds(player, Jump, false);
        InputManager::ResetPlayerBinds(player);
    }
    // Actions 0 to 4 exist here, with the odd action at 4, so NumTestActions + 1 is the first
    // unregistered id.
    for (unsigned action : {(unsigned)NumTestActions + 1, 1000u, none}) {
        EXPECT_FALSE(InputManager::IsActionHeld(0, action));
        EXPECT_FALSE(InputManager::IsActionHeld(0, action, 0));
        EXPECT_EQ(InputManager::GetAnalogActionInput(0, action), 0.0f);
        EXPECT_EQ(InputManager::GetPlayerInputBindCount(0, action, true), 0);
        InputManager::ClearPlayerBinds(0, action, true);
    }
    // Device ids 2 and -1 (as unsigned) must answer false everywhere.
    for (unsigned device : {2u, none}) {
        EXPECT_FALSE(InputManager::IsActionHeld(0, Jump, device));
        EXPECT_FALSE(InputManager::IsActionPressed(0, Jump, device));
        EXPECT_FALSE(InputManager::IsActionReleased(0, Jump, device));
        EXPECT_FALSE(InputManager::IsAnyActionHeld(0, device));
        EXPECT_FALSE(InputManager::IsPlayerUsingDevice(0, device));
    }

    // Any negative controller index means none; there is no upper limit.
    InputManager::SetPlayerControllerIndex(0, -5);
    EXPECT_EQ(InputManager::GetPlayerControllerIndex(0), -1);
    // With index 99 no pad is attached, so button A, still set down on the pad, no longer holds
    // Jump. Two updates are run so any release from the earlier press has passed.
    InputManager::SetPlayerControllerIndex(0, 99);
    EXPECT_EQ(InputManager::GetPlayerControllerIndex(0), 99);
    SyntheticKeyboard::Clear();
    RunInputFrame();
    RunInputFrame();
    EXPECT_FALSE(InputManager::IsActionHeld(0, Jump));
}

// ---- actions, players and bind lists ------------------------------------------

TEST(InputActions, RegisteringNamesAndGrowingPlayers) {
    // The manager is empty after the fixture's Dispose. A player added before any action still has
    // its lists grown later as actions register.
    ASSERT_EQ(InputManager::AddPlayer(), 0);
    EXPECT_EQ(InputManager::RegisterAction("jump"), 0);
    EXPECT_EQ(InputManager::RegisterAction("fire"), 1);
    // Registering a name again returns its existing id and adds no action. Lookup is exact-case,
    // and empty or null names give -1.
    EXPECT_EQ(InputManager::RegisterAction("jump"), 0);
    EXPECT_EQ(InputManager::Actions.size(), 2u);
    EXPECT_EQ(InputManager::GetActionID("fire"), 1);
    EXPECT_EQ(InputManager::GetActionID("JUMP"), -1);
    EXPECT_EQ(InputManager::GetActionID(""), -1);
    EXPECT_EQ(InputManager::GetActionID(nullptr), -1);

    // Empty names always make new actions.
    EXPECT_EQ(InputManager::RegisterAction(""), 2);
    EXPECT_EQ(InputManager::RegisterAction(""), 3);
    ASSERT_EQ(InputManager::AddPlayer(), 1);
    EXPECT_EQ(InputManager::GetPlayerCount(), 2);
    for (unsigned player : {0u, 1u}) {
        // Every per-action list of each player, current and default binds and every state vector,
        // holds one entry per action, 4 here.
        InputPlayer& p = InputManager::Players[player];
        EXPECT_EQ(p.ID, (int)player);
        EXPECT_EQ(p.ControllerIndex, -1);
        EXPECT_EQ(p.Binds.size(), 4u);
        EXPECT_EQ(p.DefaultBinds.size(), 4u);
        EXPECT_EQ(p.AllState.size(), 4u);
        EXPECT_EQ(p.Status[1].State.size(), 4u);
        EXPECT_EQ(p.ControllerBindState.size(), 4u);
    }

    KeyboardBind* bind = MakeKey(Key_A);
    // Action 5 is past the 4 registered, so the bind is refused with -1.
    EXPECT_EQ(InputManager::AddPlayerInputBind(0, 5, bind, false), -1);
    delete bind;  // refused, so still ours
    InputManager::Dispose();
    // Dispose removes players and actions, so names registered earlier no longer resolve.
    EXPECT_EQ(InputManager::GetPlayerCount(), 0);
    EXPECT_EQ(InputManager::GetActionID("jump"), -1);
}

// Binds are duplicated with Clone, which keeps the class; a copy through
// the language could slice one or share it between two lists.
TEST(InputActions, BindsAreCopiedOnlyByClone) {
    // Checked at compile time through type traits, and reported per class.
    const struct {
        const char* Type;
        bool Constructible, Assignable;
    } types[] = {
        {"KeyboardBind", std::is_copy_constructible_v<KeyboardBind>, std::is_copy_assignable_v<KeyboardBind>},
        {"ControllerButtonBind", std::is_copy_constructible_v<ControllerButtonBind>,
         std::is_copy_assignable_v<ControllerButtonBind>},
        {"ControllerAxisBind", std::is_copy_constructible_v<ControllerAxisBind>,
         std::is_copy_assignable_v<ControllerAxisBind>},
    };
    for (const auto& type : types) {
        EXPECT_FALSE(type.Constructible) << type.Type;
        EXPECT_FALSE(type.Assignable) << type.Type;
    }
    std::unique_ptr<KeyboardBind> key(MakeKey(Key_Z, KeyMod_ALT));
    std::unique_ptr<InputBind> clone(key->Clone());
    ASSERT_EQ(clone->Type, InputBind_Keyboard);
    EXPECT_EQ(static_cast<KeyboardBind*>(clone.get())->Key, Key_Z);
    EXPECT_EQ(static_cast<KeyboardBind*>(clone.get())->Modifiers, KeyMod_ALT);
}

TEST(InputActions, BindListsOwnAndMoveTheirBinds) {
    InputManager::AddPlayer();
    InputManager::RegisterAction("jump");
    KeyboardBind* z = MakeKey(Key_Z);
    KeyboardBind* x = MakeKey(Key_X);
    ControllerButtonBind* a = MakeButton(Button_A);
    // Each add returns the index the bind took in the current list. The default list for the
    // action stays empty, so its index 0 is null.
    EXPECT_EQ(InputManager::AddPlayerInputBind(0, 0, z, false), 0);
    EXPECT_EQ(InputManager::AddPlayerInputBind(0, 0, x, false), 1);
    EXPECT_EQ(InputManager::AddPlayerInputBind(0, 0, a, false), 2);
    EXPECT_EQ(InputManager::GetPlayerInputBind(0, 0, 1, false), x);
    EXPECT_EQ(InputManager::GetPlayerInputBind(0, 0, 3, false), nullptr);
    EXPECT_EQ(InputManager::GetPlayerInputBind(0, 0, 0, true), nullptr);

    // Putting a bind back into its own place keeps it alive.
    EXPECT_TRUE(InputManager::SetPlayerInputBind(0, 0, x, 1, false));
    KeyboardBind* q = MakeKey(Key_Q);
    // q replaces x at index 1; the test never touches x again.
    EXPECT_TRUE(InputManager::SetPlayerInputBind(0, 0, q, 1, false));
    KeyboardBind* spare = MakeKey(Key_W);
    // Index 3 is past the end of a 3-bind list, and null binds are refused, so spare is still ours
    // to delete.
    EXPECT_FALSE(InputManager::SetPlayerInputBind(0, 0, spare, 3, false));
    EXPECT_FALSE(InputManager::SetPlayerInputBind(0, 0, nullptr, 0, false));
    delete spare;

    // Removing index 0 shifts later binds down: q moves to 0 and a to 1, so index 2 is now past
    // the end.
    EXPECT_TRUE(InputManager::RemovePlayerInputBind(0, 0, 0, false));
    EXPECT_EQ(InputManager::GetPlayerInputBind(0, 0, 0, false), q);
    EXPECT_EQ(InputManager::GetPlayerInputBind(0, 0, 1, false), a);
    EXPECT_FALSE(InputManager::RemovePlayerInputBind(0, 0, 2, false));
    EXPECT_EQ(InputManager::GetPlayerInputBindCount(0, 0, false), 2);

    // Defaults are cloned into the current list.
    InputManager::AddPlayerInputBind(0, 0, MakeKey(Key_Z, KeyMod_ALT), true);
    InputManager::AddPlayerInputBind(0, 0, MakeAxis(Axis_RIGHTY, true, 0.3, 0.7), true);
    // The current list is replaced by clones of the defaults, so the count is 2: new objects with
    // the same classes and fields.
    InputManager::ResetPlayerBinds(0);
    ASSERT_EQ(InputManager::GetPlayerInputBindCount(0, 0, false), 2);
    for (unsigned i = 0; i < 2; i++) {
        InputBind* current = InputManager::GetPlayerInputBind(0, 0, i, false);
        InputBind* original = InputManager::GetPlayerInputBind(0, 0, i, true);
        EXPECT_NE(current, original);
        EXPECT_EQ(current->Type, original->Type);
    }
    auto* axis = static_cast<ControllerAxisBind*>(InputManager::GetPlayerInputBind(0, 0, 1, false));
    EXPECT_EQ(axis->Axis, Axis_RIGHTY);
    EXPECT_TRUE(axis->AxisNegative);
    EXPECT_EQ(axis->AxisDeadzone, 0.3);
    EXPECT_EQ(axis->AxisDigitalThreshold, 0.7);

    // Clearing the default list leaves the current clones in place.
    InputManager::ClearPlayerBinds(0, 0, true);
    EXPECT_EQ(InputManager::GetPlayerInputBindCount(0, 0, true), 0);
    EXPECT_EQ(InputManager::GetPlayerInputBindCount(0, 0, false), 2);

    // Shrinking drops the lists of the actions that go.
    InputManager::RegisterAction("fire");
    InputManager::AddPlayerInputBind(0, 1, MakeKey(Key_F), false);
    // Shrinking to one action drops action 1's bind list and its state.
    InputManager::Players[0].SetNumActions(1);
    EXPECT_EQ(InputManager::Players[0].Binds.size(), 1u);
    EXPECT_EQ(InputManager::Players[0].AllState.size(), 1u);
    InputManager::Dispose();
}

TEST(InputActions, CopyingDefaultsTakesOneKindOfCurrentBinds) {
    InputManager::AddPlayer();
    InputManager::AddPlayer();
    InputManager::RegisterAction("jump");
    InputManager::RegisterAction("fire");
    InputManager::AddPlayerInputBind(0, 0, MakeKey(Key_Z), false);
    InputManager::AddPlayerInputBind(0, 0, MakeButton(Button_A), false);
    InputManager::AddPlayerInputBind(0, 1, MakeButton(Button_X), false);
    InputManager::AddPlayerInputBind(0, 1, MakeButton(Button_Y), false);
    InputManager::AddPlayerInputBind(1, 0, MakeButton(Button_B), true);

    InputPlayer& second = InputManager::Players[1];
    // Only player 0's current button binds are cloned and appended to player 1's defaults. For
    // action 0, B stays first and A follows while key Z is skipped; action 1 gets X then Y.
    second.CopyDefaultBinds(InputManager::Players[0], InputBind_ControllerButton);
    ASSERT_EQ(second.GetDefaultBindCount(0), 2);
    EXPECT_EQ(static_cast<ControllerButtonBind*>(second.GetDefaultBind(0, 0))->Button, Button_B);
    EXPECT_EQ(static_cast<ControllerButtonBind*>(second.GetDefaultBind(0, 1))->Button, Button_A);
    ASSERT_EQ(second.GetDefaultBindCount(1), 2);
    EXPECT_EQ(static_cast<ControllerButtonBind*>(second.GetDefaultBind(1, 1))->Button, Button_Y);
    EXPECT_NE(second.GetDefaultBind(0, 1), InputManager::GetPlayerInputBind(0, 0, 1, false));

    // A player copying from itself reads its current binds, not the defaults
    // it is adding to.
    second.CopyDefaultBinds(second, InputBind_ControllerButton);
    // Player 1 has no current binds, so copying from itself adds nothing and the count stays 2.
    EXPECT_EQ(second.GetDefaultBindCount(0), 2);
    InputManager::Dispose();
}

// Each case is a stick value and a deadzone with the value expected after rescaling. Readings
// inside the deadzone give 0, and ±1 stays ±1. 0.6 and 0.8 with 0.2 give 0.3 and 0.6, the sign is
// mirrored, and a deadzone of 1 or more gives 0 even at 0.99.
TEST(InputActions, DeadzoneRescale) {
    struct Case {
        double value, deadzone, expected;
    } cases[] = {
        {0.7, 0.0, 0.7},    {-0.7, 0.0, -0.7}, {0.1, 0.2, 0.0},    {0.6, 0.2, 0.3},
        {1.0, 0.2, 1.0},    {-0.1, 0.2, 0.0},  {-0.6, 0.2, -0.3},  {-1.0, 0.2, -1.0},
        {0.99, 1.0, 0.0},   {-0.99, 1.5, 0.0}, {0.0, 0.5, 0.0},
    };
    for (auto& c : cases)
        EXPECT_NEAR(InputPlayer::ApplyDeadzone(c.value, c.deadzone), c.expected, 1e-12)
            << c.value << " with deadzone " << c.deadzone;
}

}  // namespace
