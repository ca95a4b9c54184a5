// One game controller opened through SDL's game-controller interface: its
// kind, its buttons and axes sampled once per input update, and its rumble
// motors, whose timed runs the engine ends itself.
#ifndef QUERN_CORE_INPUT_CONTROLLER_H
#define QUERN_CORE_INPUT_CONTROLLER_H

#include "Prelude.h"

#include <SDL2/SDL.h>

#include "core/input/InputTypes.h"

struct RumbleState {
    float LargeMotorFrequency;  // 0..1, SDL's low-frequency motor
    float SmallMotorFrequency;  // 0..1, SDL's high-frequency motor
    uint32_t RemainingTime;     // milliseconds left, kept while paused
    uint32_t ExpireTime;        // SDL_GetTicks value at which the rumble ends; 0 for no end
    bool Active;
    bool Paused;
    SDL_GameController* Device;
};

class Controller {
public:
    int Type;  // engine controller type, ControllerType_*
    bool Connected;
    uint8_t* ButtonsPressed;  // NUM_CONTROLLER_BUTTONS entries: went down in the latest update
    uint8_t* ButtonsHeld;     // NUM_CONTROLLER_BUTTONS entries: down as of the latest update
    float* AxisValues;        // NUM_CONTROLLER_AXES entries: SDL's reading / 32767
    RumbleState* Rumble;      // only when SDL reported rumble support at opening
    SDL_GameController* Device;
    SDL_Joystick* Joystick;
    int InstanceID;  // SDL joystick instance id; -1 when closed
    // Bit n: SDL reported its button n going down since the latest update,
    // so that a tap between two updates is held, and pressed, in the next.
    uint32_t ButtonsWentDown;

    // The SDL button and axis that each engine button and axis reads.
    static const SDL_GameControllerButton ButtonEnums[NUM_CONTROLLER_BUTTONS];
    static const SDL_GameControllerAxis AxisEnums[NUM_CONTROLLER_AXES];

    // Opens the controller with that SDL joystick device index; check
    // Connected for the outcome.
    explicit Controller(int device);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Opens the device into this object; false when SDL cannot open it.
    bool Open(int device);
    // Stops the rumble, releases SDL's handle and clears the fields.
    void Close();
    // Ends an expired rumble and samples the buttons and axes.
    void Update();
    // Takes SDL's report of one of its buttons going down.
    void NoteButtonDown(int sdlButton);

    const char* GetName();
    void SetPlayerIndex(int index);
    // False for a button outside 0..NUM_CONTROLLER_BUTTONS - 1.
    bool IsButtonHeld(int button);
    bool IsButtonPressed(int button);
    // 0 for an axis outside 0..NUM_CONTROLLER_AXES - 1.
    float GetAxis(int axis);

    bool IsXbox();
    bool IsPlayStation();
    bool IsJoyCon();
    bool HasShareButton();
    bool HasMicrophoneButton();
    bool HasPaddles();

    // ---- rumble (each does nothing, or gives false, without a Rumble record)
    // Runs both motors, limited to 0..1, for duration milliseconds (0: until
    // stopped). False when SDL refuses; nothing changes then.
    bool StartRumble(float large, float small, int duration);
    void StopRumble();
    void SetRumblePaused(bool paused);
    bool SetLargeMotorFrequency(float value);
    bool SetSmallMotorFrequency(float value);

    // Engine controller type of an SDL controller type.
    static int TypeFromSDL(SDL_GameControllerType type);

private:
    void ClearFields();
    void FreeState();
    bool SendRumble(float large, float small);
};

#endif
