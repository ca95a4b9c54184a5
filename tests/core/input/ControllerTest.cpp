/*
 * Drives InputManager and Controller with SDL virtual game controllers to check slot bookkeeping,
 * button and axis mapping, controller kinds and rumble. The fixture starts SDL's game controller
 * subsystem and attaches VirtualController pads on request. On tear-down it disposes InputManager,
 * then drops the pads, then quits SDL. Tests attach pads, call InputManager::Init, then change pad
 * state and call RunInputFrame so that an update reads the new state. RumbleTest adds one pad with
 * motors in slot 0 and reads its RumbleState directly, sometimes editing ExpireTime or
 * RemainingTime to stand for time passing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <SDL2/SDL.h>

#include "core/input/Controller.h"
#include "core/input/InputManager.h"
#include "support/SyntheticInput.h"

namespace {

// A vendor and product that no real controller has: SDL calls it virtual.
const uint16_t MadeUpVendor = 0x1234;
const uint16_t MadeUpProduct = 0x5678;

class ControllerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    // Dispose runs first so InputManager closes its controllers while their virtual devices and
    // SDL still exist.
    void TearDown() override {
        InputManager::Dispose();
        pads.clear();
        SDL_Quit();
    }

    // Attaches a new virtual pad and keeps it alive in pads until tear-down; passing rumble as
    // false gives a pad without motors. The returned reference stays valid after later attaches
    // because the vector holds unique_ptrs, so growing the vector does not move the pad.
    VirtualController& Attach(uint16_t vendor = MadeUpVendor, uint16_t product = MadeUpProduct,
                              bool rumble = true) {
        pads.push_back(std::make_unique<VirtualController>(vendor, product, rumble));
        EXPECT_TRUE(pads.back()->IsAttached()) << SDL_GetError();
        return *pads.back();
    }

    std::vector<std::unique_ptr<VirtualController>> pads;
};

// ---- slots ------------------------------------------------------------------------

TEST_F(ControllerTest, WithoutControllersEveryQueryIsNeutral) {
    // Negative, in-range and huge indexes must all give neutral answers when no slot exists, and
    // the setters must do nothing.
    InputManager::Init();
    RunInputFrame();
    EXPECT_EQ(InputManager::NumControllers, 0);
    for (int index : {0, -1, 1, 1 << 30}) {
        EXPECT_EQ(InputManager::GetController(index), nullptr);
        EXPECT_FALSE(InputManager::ControllerIsConnected(index));
        EXPECT_FALSE(InputManager::ControllerIsButtonHeld(index, Button_A));
        EXPECT_EQ(InputManager::ControllerGetAxis(index, Axis_LEFTX), 0.0f);
        EXPECT_EQ(InputManager::ControllerGetType(index), ControllerType_Unknown);
        EXPECT_EQ(InputManager::ControllerGetName(index), nullptr);
        EXPECT_FALSE(InputManager::ControllerHasRumble(index));
        EXPECT_FALSE(InputManager::ControllerRumble(index, 1.0f, 0));
        InputManager::ControllerStopRumble(index);
        InputManager::ControllerSetRumblePaused(index, true);
        InputManager::ControllerSetPlayerIndex(index, 1);
    }
}

TEST_F(ControllerTest, AControllerPresentAtStartUpKeepsItsOneSlot) {
    // The pad exists before Init, so Init itself opens it into slot 0.
    VirtualController& pad = Attach();
    InputManager::Init();
    ASSERT_EQ(InputManager::NumControllers, 1);
    EXPECT_EQ(InputManager::GetController(0)->InstanceID, pad.InstanceID());

    // SDL now delivers the added event for the controller that was already
    // there; it must not open a second slot for it.
    RunInputFrame();
    RunInputFrame();
    EXPECT_EQ(InputManager::NumControllers, 1);
    // AddController on a device that already has a slot returns true without adding another.
    EXPECT_TRUE(InputManager::AddController(pad.DeviceIndex()));
    EXPECT_EQ(InputManager::NumControllers, 1);

    VirtualController& second = Attach();
    RunInputFrame();
    ASSERT_EQ(InputManager::NumControllers, 2);
    EXPECT_EQ(InputManager::GetController(1)->InstanceID, second.InstanceID());
    EXPECT_STREQ(InputManager::ControllerGetName(1), "Virtual Pad");
}

TEST_F(ControllerTest, AnUnpluggedSlotIsReusedByTheNextController) {
    VirtualController& first = Attach();
    Attach();
    InputManager::Init();
    RunInputFrame();
    ASSERT_EQ(InputManager::NumControllers, 2);

    // RemoveController takes an instance ID; an ID that no connected slot holds is ignored.
    InputManager::RemoveController(12345);  // no connected slot holds it
    EXPECT_TRUE(InputManager::ControllerIsConnected(0));
    EXPECT_TRUE(InputManager::ControllerIsConnected(1));

    // Unplugging closes the slot but keeps it, so NumControllers stays 2. The closed Controller
    // shows InstanceID -1 and has no device and no rumble.
    first.Detach();
    RunInputFrame();
    EXPECT_EQ(InputManager::NumControllers, 2);
    EXPECT_FALSE(InputManager::ControllerIsConnected(0));
    Controller* closed = InputManager::GetController(0);
    EXPECT_EQ(closed->InstanceID, -1);
    EXPECT_EQ(closed->Device, nullptr);
    EXPECT_EQ(closed->Rumble, nullptr);

    // The next controller fills the closed slot 0 instead of adding a third slot.
    VirtualController& third = Attach();
    RunInputFrame();
    EXPECT_EQ(InputManager::NumControllers, 2);
    EXPECT_TRUE(InputManager::ControllerIsConnected(0));
    EXPECT_EQ(InputManager::GetController(0)->InstanceID, third.InstanceID());
}

TEST_F(ControllerTest, ADeviceSDLCannotOpenGetsNoSlot) {
    InputManager::Init();
    // Device indexes with no openable device, such as 7 and -1, are refused without taking a slot.
    EXPECT_FALSE(InputManager::AddController(7));
    EXPECT_FALSE(InputManager::AddController(-1));
    EXPECT_EQ(InputManager::NumControllers, 0);
}

// ---- buttons and axes ---------------------------------------------------------------

TEST_F(ControllerTest, EngineButtonsReadTheirSDLButtons) {
    VirtualController& pad = Attach();
    InputManager::Init();
    Controller* controller = InputManager::GetController(0);
    ASSERT_NE(controller, nullptr);

    // Each SDL button lists every engine button that must read it. MISC1 feeds three engine
    // buttons, and the first entry of each list is the one checked across the later updates.
    struct Case {
        SDL_GameControllerButton sdl;
        std::vector<int> engine;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, {Button_A}},
        {SDL_CONTROLLER_BUTTON_B, {Button_B}},
        {SDL_CONTROLLER_BUTTON_X, {Button_X}},
        {SDL_CONTROLLER_BUTTON_Y, {Button_Y}},
        {SDL_CONTROLLER_BUTTON_BACK, {Button_BACK}},
        {SDL_CONTROLLER_BUTTON_GUIDE, {Button_GUIDE}},
        {SDL_CONTROLLER_BUTTON_START, {Button_START}},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, {Button_LEFTSTICK}},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, {Button_RIGHTSTICK}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {Button_LEFTSHOULDER}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {Button_RIGHTSHOULDER}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {Button_DPAD_UP}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {Button_DPAD_DOWN}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {Button_DPAD_LEFT}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {Button_DPAD_RIGHT}},
        {SDL_CONTROLLER_BUTTON_MISC1, {Button_SHARE, Button_MICROPHONE, Button_MISC1}},
        {SDL_CONTROLLER_BUTTON_PADDLE1, {Button_PADDLE1}},
        {SDL_CONTROLLER_BUTTON_PADDLE2, {Button_PADDLE2}},
        {SDL_CONTROLLER_BUTTON_PADDLE3, {Button_PADDLE3}},
        {SDL_CONTROLLER_BUTTON_PADDLE4, {Button_PADDLE4}},
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, {Button_TOUCHPAD}},
    };
    for (auto& c : cases) {
        pad.SetButton(c.sdl, true);
        RunInputFrame();
        // Every engine button outside the list must stay up, so a wrong mapping also shows as an
        // extra held button.
        for (int button = 0; button < NUM_CONTROLLER_BUTTONS; button++) {
            bool expected = std::find(c.engine.begin(), c.engine.end(), button) != c.engine.end();
            EXPECT_EQ(InputManager::ControllerIsButtonHeld(0, button), expected)
                << "SDL button " << c.sdl << ", engine button " << button;
            EXPECT_EQ(InputManager::ControllerIsButtonPressed(0, button), expected);
        }
        // Held over a second update: no longer pressed.
        RunInputFrame();
        EXPECT_TRUE(controller->IsButtonHeld(c.engine[0]));
        EXPECT_FALSE(controller->IsButtonPressed(c.engine[0]));
        pad.SetButton(c.sdl, false);
        RunInputFrame();
        EXPECT_FALSE(controller->IsButtonHeld(c.engine[0]));
    }

    // Indexes outside 0..NUM_CONTROLLER_BUTTONS-1 must read as neither held nor pressed.
    for (int outside : {-1, (int)NUM_CONTROLLER_BUTTONS, 256}) {
        EXPECT_FALSE(controller->IsButtonHeld(outside));
        EXPECT_FALSE(InputManager::ControllerIsButtonPressed(0, outside));
    }
}

// What SDL's button events between two updates leave in the next ones. A
// tap (down and up again before the update) is one short press: held and
// pressed for one update, up in the next; a button that went down again
// since the last update is pressed again. SDL's button state decides the
// rest.
TEST_F(ControllerTest, ButtonsTappedBetweenUpdatesArePressedForOneUpdate) {
    VirtualController& pad = Attach();
    InputManager::Init();
    // Each kind names the SDL events sent before one update. TAP is down then up, and TWO_TAPS
    // does it twice. PRESS and LET_GO change the button and leave it there. PRESS_AGAIN releases,
    // pumps, then presses.
    enum { NONE, TAP, TWO_TAPS, PRESS, LET_GO, PRESS_AGAIN };
    struct Update {
        int events;
        bool held, pressed;
    };
    struct Case {
        const char* what;
        std::vector<Update> updates;
    } cases[] = {
        {"one tap", {{TAP, true, true}, {NONE, false, false}}},
        {"two taps", {{TWO_TAPS, true, true}, {NONE, false, false}}},
        {"taps in a row", {{TAP, true, true}, {TAP, true, true}, {NONE, false, false}}},
        {"pressed, held and let go", {{PRESS, true, true}, {NONE, true, false}, {LET_GO, false, false}}},
        {"let go and pressed again", {{PRESS, true, true}, {PRESS_AGAIN, true, true}, {LET_GO, false, false}}},
    };
    for (const Case& c : cases) {
        // Each case starts with X released and settled over two updates, so nothing from the
        // previous case carries over.
        pad.SetButton(SDL_CONTROLLER_BUTTON_X, false);
        RunInputFrame();
        RunInputFrame();
        int update = 0;
        for (const Update& u : c.updates) {
            switch (u.events) {
            case TWO_TAPS:
                pad.Tap(SDL_CONTROLLER_BUTTON_X);
                [[fallthrough]];
            case TAP:
                pad.Tap(SDL_CONTROLLER_BUTTON_X);
                break;
            case PRESS_AGAIN:
                pad.SetButton(SDL_CONTROLLER_BUTTON_X, false);
                // Pumping here lets SDL see the release before the new press, so the update gets
                // both events rather than a button that merely stayed down.
                SDL_PumpEvents();
                [[fallthrough]];
            case PRESS:
                pad.SetButton(SDL_CONTROLLER_BUTTON_X, true);
                break;
            case LET_GO:
                pad.SetButton(SDL_CONTROLLER_BUTTON_X, false);
                break;
            }
            RunInputFrame();
            EXPECT_EQ(InputManager::ControllerIsButtonHeld(0, Button_X), u.held) << c.what << ", update " << update;
            EXPECT_EQ(InputManager::ControllerIsButtonPressed(0, Button_X), u.pressed)
                << c.what << ", update " << update;
            // Y is never touched, so events for X must not show up on other buttons.
            EXPECT_FALSE(InputManager::ControllerIsButtonHeld(0, Button_Y));
            update++;
        }
    }
}

TEST_F(ControllerTest, AxesReadTheirSDLAxesScaledBy32767) {
    VirtualController& pad = Attach();
    InputManager::Init();

    // SDL maps a trigger's whole joystick range onto 0..32767.
    struct Case {
        SDL_GameControllerAxis sdl;
        int engine;
        int16_t raw;
        float value;
    } cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, Axis_LEFTX, 32767, 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTY, Axis_LEFTY, -32768, -1.0000305f},
        {SDL_CONTROLLER_AXIS_RIGHTX, Axis_RIGHTX, 16384, 16384.0f / 32767.0f},
        {SDL_CONTROLLER_AXIS_RIGHTY, Axis_RIGHTY, -100, -100.0f / 32767.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, Axis_TRIGGERLEFT, 32767, 1.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, Axis_TRIGGERRIGHT, 0, 16383.0f / 32767.0f},
    };
    // A trigger's raw 0 is the middle of its joystick range, so SDL reports about 16383 and the
    // axis reads 16383 / 32767, about 0.5. The triggers are reset to -32768, the bottom of their
    // range, to read 0.
    for (auto& c : cases) {
        pad.SetAxis(c.sdl, c.raw);
        RunInputFrame();
        EXPECT_FLOAT_EQ(InputManager::ControllerGetAxis(0, c.engine), c.value) << c.engine;
        // Dividing by 32767 rather than 32768 makes -32768 read about -1.0000305, just past -1.
        if (c.engine == Axis_LEFTY) {
            EXPECT_LT(InputManager::ControllerGetAxis(0, c.engine), -1.0f);
        }
        pad.SetAxis(c.sdl, c.engine >= Axis_TRIGGERLEFT ? -32768 : 0);
        RunInputFrame();
        EXPECT_EQ(InputManager::ControllerGetAxis(0, c.engine), 0.0f) << c.engine;
    }
    // Axis indexes outside the valid range read 0.
    for (int outside : {-1, (int)NUM_CONTROLLER_AXES, 1 << 20})
        EXPECT_EQ(InputManager::ControllerGetAxis(0, outside), 0.0f);
}

// ---- kinds --------------------------------------------------------------------------

TEST_F(ControllerTest, TypesComeFromSDLsControllerType) {
    // Each pad's vendor and product IDs decide the controller type SDL reports. The flags give the
    // kind checks and extra buttons each type must report, and the made-up pair must come out as
    // Xbox360.
    struct Case {
        uint16_t vendor, product;
        int type;
        bool xbox, playStation, joyCon, share, microphone;
    } cases[] = {
        {MadeUpVendor, MadeUpProduct, ControllerType_Xbox360, true, false, false, false, false},
        {0x045e, 0x028e, ControllerType_Xbox360, true, false, false, false, false},
        {0x045e, 0x02ea, ControllerType_XboxOne, true, false, false, false, false},
        {0x054c, 0x0268, ControllerType_PS3, false, true, false, false, false},
        {0x054c, 0x05c4, ControllerType_PS4, false, true, false, false, false},
        {0x054c, 0x0ce6, ControllerType_PS5, false, true, false, false, true},
        {0x057e, 0x2009, ControllerType_SwitchPro, false, false, false, true, false},
        {0x057e, 0x2006, ControllerType_SwitchJoyConLeft, false, false, true, true, false},
        {0x057e, 0x2007, ControllerType_SwitchJoyConRight, false, false, true, false, false},
        {0x057e, 0x2008, ControllerType_SwitchJoyConPair, false, false, false, false, false},
        {0x18d1, 0x9400, ControllerType_Stadia, false, false, false, false, false},
        {0x1949, 0x0419, ControllerType_AmazonLuna, false, false, false, false, true},
        {0x0955, 0x7214, ControllerType_NvidiaShield, false, false, false, false, false},
    };
    for (auto& c : cases)
        Attach(c.vendor, c.product);
    InputManager::Init();
    // The loop below relies on slots following attach order, so that slot i holds cases[i].
    ASSERT_EQ(InputManager::NumControllers, (int)(sizeof cases / sizeof cases[0]));

    for (int i = 0; i < InputManager::NumControllers; i++) {
        const Case& c = cases[i];
        EXPECT_EQ(InputManager::ControllerGetType(i), c.type) << std::hex << c.vendor << ":" << c.product;
        EXPECT_EQ(InputManager::ControllerIsXbox(i), c.xbox) << c.type;
        EXPECT_EQ(InputManager::ControllerIsPlayStation(i), c.playStation) << c.type;
        EXPECT_EQ(InputManager::ControllerIsJoyCon(i), c.joyCon) << c.type;
        EXPECT_EQ(InputManager::ControllerHasShareButton(i), c.share) << c.type;
        EXPECT_EQ(InputManager::ControllerHasMicrophoneButton(i), c.microphone) << c.type;
        EXPECT_FALSE(InputManager::ControllerHasPaddles(i));
    }

    // The types SDL's virtual pads cannot take.
    EXPECT_EQ(Controller::TypeFromSDL(SDL_CONTROLLER_TYPE_UNKNOWN), ControllerType_Unknown);
    // UNKNOWN stays Unknown, while a value outside SDL's enum falls back to Xbox360.
    EXPECT_EQ(Controller::TypeFromSDL((SDL_GameControllerType)99), ControllerType_Xbox360);
}

TEST_F(ControllerTest, ADualSenseReadsItsExtraButtonsFromMisc1) {
    VirtualController& pad = Attach(0x054c, 0x0ce6);
    InputManager::Init();
    // On a PS5 pad, MISC1 must read as SHARE, MICROPHONE and MISC1 at once.
    pad.SetButton(SDL_CONTROLLER_BUTTON_MISC1, true);
    RunInputFrame();
    EXPECT_TRUE(InputManager::ControllerIsPlayStation(0));
    EXPECT_TRUE(InputManager::ControllerHasMicrophoneButton(0));
    EXPECT_TRUE(InputManager::ControllerIsButtonHeld(0, Button_MICROPHONE));
    EXPECT_TRUE(InputManager::ControllerIsButtonHeld(0, Button_SHARE));
    EXPECT_TRUE(InputManager::ControllerIsButtonHeld(0, Button_MISC1));
}

TEST_F(ControllerTest, PlayerIndexReachesSDL) {
    Attach();
    InputManager::Init();
    InputManager::ControllerSetPlayerIndex(0, 2);
    // A player index set through InputManager must be readable back from the SDL device.
    EXPECT_EQ(SDL_GameControllerGetPlayerIndex(InputManager::GetController(0)->Device), 2);
}

// ---- rumble --------------------------------------------------------------------------

class RumbleTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // Init runs after the pad is attached, so slot 0 holds this pad with its RumbleState.
        pad = &Attach();
        InputManager::Init();
        ASSERT_TRUE(InputManager::ControllerHasRumble(0));
        rumble = InputManager::GetController(0)->Rumble;
    }

    VirtualController* pad = nullptr;
    RumbleState* rumble = nullptr;
};

TEST_F(RumbleTest, StrengthsAreLimitedAndSentAs16Bits) {
    // Strengths are clamped to 0..1 and scaled by 65535 with truncation, so 0.5 gives 32767 and
    // 0.25 gives 16383; NaN becomes 0. A duration of 0 sets no end, so ExpireTime stays 0.
    struct Case {
        float large, small;
        uint16_t low, high;
    } cases[] = {
        {1.5f, -0.2f, 65535, 0},
        {0.5f, 0.5f, 32767, 32767},
        {NAN, 0.25f, 0, 16383},
        {1.0f, 0.0f, 65535, 0},
    };
    for (auto& c : cases) {
        // The large motor goes to SDL's low-frequency value and the small motor to the
        // high-frequency value.
        EXPECT_TRUE(InputManager::ControllerRumble(0, c.large, c.small, 0));
        EXPECT_EQ(pad->LowFrequency, c.low) << c.large;
        EXPECT_EQ(pad->HighFrequency, c.high) << c.small;
        EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));
        EXPECT_EQ(rumble->ExpireTime, 0u);
    }
    // Without an end it runs until stopped.
    RunInputFrame();
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));
    // Stopping clears the stored strengths and sends zero to both motors.
    InputManager::ControllerStopRumble(0);
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
    EXPECT_EQ(rumble->LargeMotorFrequency, 0.0f);
    EXPECT_EQ(pad->LowFrequency, 0);
    EXPECT_EQ(pad->HighFrequency, 0);
}

TEST_F(RumbleTest, ATimedRumbleEndsAtTheFirstUpdateAfterItsTime) {
    // ExpireTime must be the tick count at the call plus the duration, so it is bracketed by ticks
    // read just before and just after the call.
    uint32_t before = SDL_GetTicks();
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 1000));
    uint32_t after = SDL_GetTicks();
    EXPECT_GE(rumble->ExpireTime, before + 1000);
    EXPECT_LE(rumble->ExpireTime, after + 1000);
    EXPECT_EQ(pad->LowFrequency, 32767);

    RunInputFrame();
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));

    // Moving ExpireTime back by the whole second makes the next update treat it as past without
    // waiting.
    rumble->ExpireTime -= 1000;  // the second has passed
    RunInputFrame();
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
    EXPECT_EQ(pad->LowFrequency, 0);
    EXPECT_EQ(pad->HighFrequency, 0);
}

TEST_F(RumbleTest, APauseKeepsTheTimeLeft) {
    // 0.5 and 0.25 for 400 ms; the ticks read around the pause bound how much of the 400 may have
    // elapsed.
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 0.25f, 400));
    uint32_t started = SDL_GetTicks();
    // Pausing silences the motors, clears ExpireTime and stores the time left: 400 minus the
    // elapsed ticks, with one millisecond of slack for rounding.
    InputManager::ControllerSetRumblePaused(0, true);
    uint32_t paused = SDL_GetTicks();
    EXPECT_TRUE(InputManager::ControllerIsRumblePaused(0));
    EXPECT_EQ(pad->LowFrequency, 0);
    EXPECT_EQ(rumble->ExpireTime, 0u);
    EXPECT_LE(rumble->RemainingTime, 400u);
    EXPECT_GE(rumble->RemainingTime, 400u - (paused - started) - 1);

    // Paused rumbles never expire, however long the pause.
    rumble->RemainingTime = 400;
    RunInputFrame();
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));

    uint32_t before = SDL_GetTicks();
    // Resuming restarts the motors at their stored strengths and sets ExpireTime to now plus the
    // 400 ms remaining.
    InputManager::ControllerSetRumblePaused(0, false);
    uint32_t after = SDL_GetTicks();
    EXPECT_FALSE(InputManager::ControllerIsRumblePaused(0));
    EXPECT_EQ(pad->LowFrequency, 32767);
    EXPECT_EQ(pad->HighFrequency, 16383);
    EXPECT_GE(rumble->ExpireTime, before + 400);
    EXPECT_LE(rumble->ExpireTime, after + 400);
}

TEST_F(RumbleTest, PausingAfterTheEndLeavesAMomentNotAWrappedTime) {
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 100));
    // An ExpireTime 50 ms in the past that no update has seen yet.
    rumble->ExpireTime = SDL_GetTicks() - 50;  // ended, but no update has run
    InputManager::ControllerSetRumblePaused(0, true);
    // Pausing stores 1 ms left rather than a negative difference wrapped to a huge unsigned value,
    // so the rumble still ends soon after resuming.
    EXPECT_EQ(rumble->RemainingTime, 1u);
    InputManager::ControllerSetRumblePaused(0, false);
    // Moving the resumed ExpireTime back by that 1 ms lets the next update end the rumble.
    rumble->ExpireTime -= 1;
    RunInputFrame();
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
}

TEST_F(RumbleTest, PausingAnIdleRumbleDoesNothing) {
    // With nothing running, a pause request does not enter the paused state.
    InputManager::ControllerSetRumblePaused(0, true);
    EXPECT_FALSE(InputManager::ControllerIsRumblePaused(0));
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
}

TEST_F(RumbleTest, OneMotorChangesAndKeepsTheOther) {
    // Setting one motor starts a rumble and leaves the other at its current strength, which is 0
    // here.
    EXPECT_TRUE(InputManager::ControllerSetLargeMotorFrequency(0, 0.25f));
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));
    EXPECT_EQ(pad->LowFrequency, 16383);
    EXPECT_EQ(pad->HighFrequency, 0);
    // 2.0 is clamped, so the stored small strength is 1.0 and the device gets 65535.
    EXPECT_TRUE(InputManager::ControllerSetSmallMotorFrequency(0, 2.0f));
    EXPECT_EQ(pad->LowFrequency, 16383);
    EXPECT_EQ(pad->HighFrequency, 65535);
    EXPECT_EQ(rumble->LargeMotorFrequency, 0.25f);
    EXPECT_EQ(rumble->SmallMotorFrequency, 1.0f);
}

TEST_F(RumbleTest, ARefusedRumbleChangesNothing) {
    // RumbleResult -1 makes the virtual pad refuse rumble requests. Each setter must then return
    // false and leave the stored strength and ExpireTime untouched.
    pad->RumbleResult = -1;
    EXPECT_FALSE(InputManager::ControllerRumble(0, 0.5f, 0.5f, 100));
    EXPECT_FALSE(InputManager::ControllerSetLargeMotorFrequency(0, 0.5f));
    EXPECT_FALSE(InputManager::ControllerSetSmallMotorFrequency(0, 0.5f));
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
    EXPECT_EQ(rumble->LargeMotorFrequency, 0.0f);
    EXPECT_EQ(rumble->ExpireTime, 0u);
}

TEST_F(RumbleTest, ClosingAControllerStopsItsMotors) {
    ASSERT_TRUE(InputManager::ControllerRumble(0, 1.0f, 0));
    // Close must send zero to the motors and leave the slot reporting no rumble.
    InputManager::GetController(0)->Close();
    EXPECT_EQ(pad->LowFrequency, 0);
    EXPECT_FALSE(InputManager::ControllerHasRumble(0));
}

TEST_F(ControllerTest, AControllerWithoutMotorsHasNoRumble) {
    // A pad built without motors reports no rumble, so every rumble call returns false and nothing
    // becomes active.
    Attach(MadeUpVendor, MadeUpProduct, false);
    InputManager::Init();
    EXPECT_FALSE(InputManager::ControllerHasRumble(0));
    EXPECT_FALSE(InputManager::ControllerRumble(0, 1.0f, 0));
    EXPECT_FALSE(InputManager::ControllerSetLargeMotorFrequency(0, 1.0f));
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
}

}  // namespace
