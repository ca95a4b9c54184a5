// The engine's view of the input devices: keyboard, mouse buttons, touch
// points and game controllers, sampled once per update, and the players that
// turn them into input actions. Main thread only.
//
// Input queries never fail: a player, action, device, controller, key,
// button or axis out of range gives false, 0, -1 or null.
#ifndef QUERN_CORE_INPUT_INPUT_MANAGER_H
#define QUERN_CORE_INPUT_INPUT_MANAGER_H

#include "Prelude.h"

#include <map>
#include <string>
#include <vector>

#include "core/input/InputPlayer.h"
#include "core/input/InputTypes.h"

class Controller;
class InputBind;
struct XMLNode;

// Number of SDL scancodes whose state the engine keeps.
const int NUM_KEYBOARD_STATES = 285;
const int NUM_TOUCH_STATES = 8;

struct TouchState {
    float X;
    float Y;
    bool Down;
    bool Pressed;
    bool Released;
};

class InputManager {
public:
    // ---- device state, as of the latest Poll -------------------------------
    // By SDL scancode: SDL's key state, and down as well where a key went
    // down since the Poll before, so that a tap shorter than an update is
    // down (and pressed) for one update.
    static uint8_t (&KeyboardState)[NUM_KEYBOARD_STATES];
    static uint8_t (&KeyboardStateLast)[NUM_KEYBOARD_STATES];  // as of the Poll before
    // By SDL scancode: SDL reported the key going down since the Poll before.
    static uint8_t (&KeyboardWentDown)[NUM_KEYBOARD_STATES];
    static uint16_t& KeymodState;                             // KeyMod_* flags held
    // Mouse buttons, SDL's mask: bit 0 left, 1 middle, 2 right, 3 and 4 extra;
    // like a key, a button that went down since the Poll before is down (and
    // pressed) for one update.
    static int& MouseDown;
    static int& MousePressed;
    static int& MouseReleased;
    // NUM_TOUCH_STATES records; no touch source is read on the desktop, so
    // they stay zero.
    static TouchState*& TouchStates;
    // Controller slots, owned. Slots are never removed while the engine runs;
    // an unplugged controller stays closed in its slot for the next one.
    static std::vector<Controller*>& Controllers;
    static int& NumControllers;
    static std::vector<InputAction>& Actions;
    static std::vector<InputPlayer>& Players;

    // ---- life cycle ----------------------------------------------------------
    static void Init();
    // One input update: keyboard, modifiers, mouse, controllers, players.
    static void Poll();
    static void Dispose();
    // Dispose, and every key, button and modifier back up, as in a fresh
    // process. The name tables Init builds stay: they never change.
    static void ResetState();

    // ---- keyboard and mouse ------------------------------------------------
    // False for a key outside 0..NUM_KEYBOARD_KEYS - 1.
    static bool IsKeyDown(int key);
    // Down now, and up at the Poll before or gone down again since.
    static bool IsKeyPressed(int key);
    static bool IsKeyReleased(int key);
    // Every flag in flags is held; 0 is always true.
    static bool CheckKeyModifiers(uint16_t flags);
    // Takes a new mouse button mask (bits 0..7), adds the buttons SDL
    // reported going down since the last call, and works out the changes.
    static void UpdateMouseButtons(uint32_t mask);

    // ---- touch (0 and false for i outside 0..NUM_TOUCH_STATES - 1) ----------
    static float TouchGetX(int i);
    static float TouchGetY(int i);
    static bool TouchIsDown(int i);
    static bool TouchIsPressed(int i);
    static bool TouchIsReleased(int i);

    // ---- controller slots ----------------------------------------------------
    // The controller in a slot, connected or not; null outside the slots.
    static Controller* GetController(int index);
    // Opens every game controller present into slots 0, 1, ...
    static void InitControllers();
    // A new controller for an SDL joystick device index, or null.
    static Controller* OpenController(int device);
    // Gives the controller at an SDL device index a slot; true when it has one.
    static bool AddController(int device);
    // Closes the connected controller with that SDL joystick instance id.
    static void RemoveController(int instance);

    // ---- per-slot controller queries (false, 0 or null without a connected
    // controller; rumble ones also without rumble support) ------------------
    static bool ControllerIsConnected(int index);
    static bool ControllerIsXbox(int index);
    static bool ControllerIsPlayStation(int index);
    static bool ControllerIsJoyCon(int index);
    static bool ControllerHasShareButton(int index);
    static bool ControllerHasMicrophoneButton(int index);
    static bool ControllerHasPaddles(int index);
    static bool ControllerIsButtonHeld(int index, int button);
    static bool ControllerIsButtonPressed(int index, int button);
    static float ControllerGetAxis(int index, int axis);
    static int ControllerGetType(int index);
    static const char* ControllerGetName(int index);
    static void ControllerSetPlayerIndex(int index, int player);
    static bool ControllerHasRumble(int index);
    static bool ControllerIsRumbleActive(int index);
    static bool ControllerIsRumblePaused(int index);
    // Strengths are limited to 0..1; duration in milliseconds, 0 for no end.
    static bool ControllerRumble(int index, float large, float small, int duration);
    static bool ControllerRumble(int index, float strength, int duration);
    static void ControllerStopRumble(int index);
    static void ControllerSetRumblePaused(int index, bool paused);
    static bool ControllerSetLargeMotorFrequency(int index, float value);
    static bool ControllerSetSmallMotorFrequency(int index, float value);

    // ---- actions and players ------------------------------------------------
    // Id of a registered name, or of a new action (an empty name always
    // makes a new one).
    static int RegisterAction(const char* name);
    // Id of the first action with exactly that name; -1 for null or empty.
    static int GetActionID(const char* name);
    static int AddPlayer();
    static int GetPlayerCount();
    static void SetPlayerControllerIndex(unsigned player, int index);
    static int GetPlayerControllerIndex(unsigned player);
    static bool IsActionHeld(unsigned player, unsigned action);
    static bool IsActionPressed(unsigned player, unsigned action);
    static bool IsActionReleased(unsigned player, unsigned action);
    static bool IsActionHeld(unsigned player, unsigned action, unsigned device);
    static bool IsActionPressed(unsigned player, unsigned action, unsigned device);
    static bool IsActionReleased(unsigned player, unsigned action, unsigned device);
    static bool IsAnyActionHeld(unsigned player);
    static bool IsAnyActionPressed(unsigned player);
    static bool IsAnyActionReleased(unsigned player);
    static bool IsAnyActionHeld(unsigned player, unsigned device);
    static bool IsAnyActionPressed(unsigned player, unsigned device);
    static bool IsAnyActionReleased(unsigned player, unsigned device);
    static bool IsPlayerUsingDevice(unsigned player, unsigned device);
    static float GetAnalogActionInput(unsigned player, unsigned action);
    // Binds: isDefault picks the defaults instead of the current list. The
    // player owns its binds: Set and Add take ownership unless they fail, in
    // which case the caller still owns (and destroys) the bind.
    static InputBind* GetPlayerInputBind(unsigned player, unsigned action, unsigned index, bool isDefault);
    static bool SetPlayerInputBind(unsigned player, unsigned action, InputBind* bind, unsigned index,
                                   bool isDefault);
    static int AddPlayerInputBind(unsigned player, unsigned action, InputBind* bind, bool isDefault);
    static bool RemovePlayerInputBind(unsigned player, unsigned action, unsigned index, bool isDefault);
    static int GetPlayerInputBindCount(unsigned player, unsigned action, bool isDefault);
    static void ClearPlayerBinds(unsigned player, unsigned action, bool isDefault);
    static void ResetPlayerBinds(unsigned player);

    // ---- controls configuration --------------------------------------------
    // Makes the players, actions and default binds of the controls element
    // of Host::GameConfig; without one, no player and no action.
    static void InitPlayerControls();
    // Applies the default elements of one player element. A player gets at
    // most 4096 default binds from the file; the rest are left out, with an
    // error naming the file.
    static void ParsePlayerControls(InputPlayer& player, XMLNode* node);
    // Adds the binds of one action's default element to the player's
    // defaults; name is the action's, for messages.
    static void ParseDefaultInputBinds(InputPlayer& player, int action, std::string& name, XMLNode* node);
    // The union of the KeyMod_* flags named by space-separated words; name is
    // the action's, for messages.
    static uint16_t ParseKeyModifiers(std::string& text, std::string& name);

    // ---- names -----------------------------------------------------------------
    // SDL scancode of each engine key; key state is always read through it.
    static int KeyToSDLScancode[NUM_KEYBOARD_KEYS];
    static std::map<std::string, uint16_t> KeymodStrToFlags;

    // Fills the name tables once.
    static void InitStringLookup();
    // Engine id of a name (exact, case-sensitive), or -1.
    static int ParseKeyName(const char* name);
    static int ParseButtonName(const char* name);
    static int ParseAxisName(const char* name);
    // Name of an id, or null. Ids are taken modulo the tables' id width.
    static const char* GetKeyName(int key);
    static const char* GetButtonName(int button);
    static const char* GetAxisName(int axis);
};

#endif
