/*
 * Keeps Application's settings file, game information, volumes and key bindings, and applies them
 * to the log, graphics, audio and input systems. InitSettings has to run first: it loads or
 * creates the INI that ReadSettings, LoadAudioSettings and LoadKeyBinds read, and those use
 * Settings without a null check. Volumes are held as whole percentages and passed to AudioManager
 * as fractions. Key bindings sit in two parallel tables, a key index and an SDL keycode for each
 * slot, and SetKeyBind keeps them in step.
 */
#include "Prelude.h"

#include <cstring>

#include "core/Application.h"
#include "core/INI.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "core/input/InputManager.h"
#include "media/AudioManager.h"
#include "render/Graphics.h"
#include "scene/Scene.h"

// Null until InitSettings runs; a later successful load disposes the earlier INI and takes its
// place.
INI* Application::Settings = nullptr;
char Application::SettingsFile[4096];
char Application::GameTitle[256];
char Application::GameTitleShort[256];
char Application::GameVersion[256];
char Application::GameDescription[256];
// Percentages, held in 0 to 100 by every setter.
int Application::MasterVolume = 100;
int Application::MusicVolume = 100;
int Application::SoundVolume = 100;

namespace {

// Key index for each slot; -1 marks a slot with no key.
int KeyBinds[NUM_KEYBINDS];
// Parallel to KeyBinds: the SDL keycode for the same slot, or 0 when the slot is unbound.
SDL_Keycode KeyBindsSDL[NUM_KEYBINDS];

int ClampVolume(int volume) {
    // e.g. -5 gives 0, 150 gives 100, and 70 stays 70.
    return volume < 0 ? 0 : volume > 100 ? 100 : volume;
}

bool IsSlot(int slot) {
    return slot >= 0 && slot < NUM_KEYBINDS;
}

}  // namespace

// ---- settings file ----------------------------------------------------------

void Application::InitSettings(const char* filename) {
    INI* loaded = INI::Load(filename);
    if (loaded) {
        StringUtils::Copy(SettingsFile, filename, sizeof SettingsFile);
        // The old settings are disposed only after the new file has loaded, so a failed load keeps
        // what was there.
        if (Settings)
            Settings->Dispose();
        Settings = loaded;
    }
    else if (!Settings) {
        // If no file loads and nothing was loaded before, an empty INI takes the file's name, with
        // fullscreen and vsync off, so that the reads below have something to read.
        StringUtils::Copy(SettingsFile, filename, sizeof SettingsFile);
        Settings = INI::New(SettingsFile);
        Settings->SetBool("display", "fullscreen", false);
        Settings->SetBool("display", "vsync", false);
    }

    // These reads follow whichever branch ran, so they apply to a loaded INI and to a fresh one
    // alike.
    int logLevel = 0;
    Settings->GetInteger("dev", "logLevel", &logLevel);
    Settings->GetBool("dev", "trackMemory", &Memory::IsTracking);
    Log::SetLogLevel(logLevel);
    Settings->GetBool("dev", "autoPerfSnapshots", &AutomaticPerformanceSnapshots);
    int minFrameTime = 20, minInterval = 5;
    Settings->GetInteger("dev", "apsMinFrameTime", &minFrameTime);
    Settings->GetInteger("dev", "apsMinInterval", &minInterval);
    AutomaticPerformanceSnapshotFrameTimeThreshold = minFrameTime;
    // The interval is read in seconds and stored in milliseconds; e.g. the default 5 becomes
    // 5000.0.
    AutomaticPerformanceSnapshotMinInterval = minInterval * 1000.0;

    Settings->GetBool("display", "vsync", &Graphics::VsyncEnabled);
    Settings->GetInteger("display", "multisample", &Graphics::MultisamplingEnabled);
    Settings->GetInteger("display", "defaultMonitor", &DefaultMonitor);
}

void Application::ReadSettings() {
    // Needs the Settings from InitSettings; audio is loaded first, then the key binds.
    LoadAudioSettings();
    LoadKeyBinds();
}

void Application::SaveSettings() {}
void Application::SaveSettings(const char*) {}

void Application::SetSettingsFilename(const char* filename) {
    StringUtils::Copy(SettingsFile, filename, sizeof SettingsFile);
}

// ---- game configuration -----------------------------------------------------

void Application::LoadGameConfig() {
    StartingScene[0] = '\0';
}

void Application::LoadGameInfo() {
    StringUtils::Copy(GameTitle, "Quern Game Engine", sizeof GameTitle);
    StringUtils::Copy(GameTitleShort, GameTitle, sizeof GameTitleShort);
    StringUtils::Copy(GameVersion, "1.0", sizeof GameVersion);
    // The game information is fixed, and the short title copies the full one.
    StringUtils::Copy(GameDescription, "Grist for the mill", sizeof GameDescription);
}

void Application::LoadSceneInfo() {
    Scene::ActiveCategory = 0;
    Scene::CurrentSceneInList = 0;
}

void Application::LoadAudioSettings() {
    Settings->GetInteger("audio", "masterVolume", &MasterVolume);
    Settings->GetInteger("audio", "musicVolume", &MusicVolume);
    Settings->GetInteger("audio", "soundVolume", &SoundVolume);
    // These are re-applied through the setters, so values from the file are clamped and passed on
    // to AudioManager; e.g. a stored 130 becomes 100, or 1.0f.
    SetMasterVolume(MasterVolume);
    SetMusicVolume(MusicVolume);
    SetSoundVolume(SoundVolume);
}

void Application::LoadKeyBinds() {
    // Setting names by slot; their order must match the slot numbers and the defaults table.
    static const char* const keys[NUM_KEYBINDS] = {
        "fullscreen", "devRestartApp", "devRestartScene", "devRecompile",
        "devPerfSnapshot", "devLogLayerInfo", "devFastForward", "devToggleFrameStepper",
        "devStepFrame", "devShowTileCol", "devShowObjectRegions", "devQuit",
    };
    // Default key name for each slot, used when the setting is missing or empty.
    static const char* const defaults[NUM_KEYBINDS] = {
        "F4", "F1", "F6", "F5", "F3", "F2", "BACKSPACE", "F9", "F10", "F7", "F8", "ESCAPE",
    };
    for (int slot = 0; slot < NUM_KEYBINDS; slot++) {
        char name[256] = "";
        Settings->GetString("keys", keys[slot], name, sizeof name);
        // SetKeyBind checks whatever ParseKeyName returns, so an index outside -1 to
        // NUM_KEYBOARD_KEYS-1 leaves the slot unchanged.
        SetKeyBind(slot, InputManager::ParseKeyName(name[0] ? name : defaults[slot]));
    }
}

void Application::DisposeGameConfig() {
    GameConfig = nullptr;
}

// ---- setters ------------------------------------------------------------------

void Application::SetTargetFrameRate(int fps) {
    // Clamped to 1–240 so the division below has a positive divisor; e.g. 60 gives 16.67 ms per
    // frame, and 0 gives 1 and 1000 ms.
    if (fps <= 0)
        fps = 1;
    else if (fps > 240)
        fps = 240;
    TargetFPS = fps;
    FrameTimeDesired = 1000.0 / fps;
}

void Application::SetMasterVolume(int volume) {
    MasterVolume = ClampVolume(volume);
    // e.g. 75 becomes 0.75f.
    AudioManager::MasterVolume = MasterVolume * 0.01f;
}

void Application::SetMusicVolume(int volume) {
    MusicVolume = ClampVolume(volume);
    AudioManager::MusicVolume = MusicVolume * 0.01f;
}

void Application::SetSoundVolume(int volume) {
    SoundVolume = ClampVolume(volume);
    AudioManager::SoundVolume = SoundVolume * 0.01f;
}

void Application::SetWindowTitle(const char* title) {
    StringUtils::Copy(WindowTitle, title, sizeof WindowTitle);
    UpdateWindowTitle();
}

void Application::SetWindowSize(int width, int height) {
    SDL_SetWindowSize(Window, width, height);
    // The window is re-centred on DefaultMonitor after the resize.
    SDL_SetWindowPosition(Window, (int)SDL_WINDOWPOS_CENTERED_DISPLAY(DefaultMonitor),
                          (int)SDL_WINDOWPOS_CENTERED_DISPLAY(DefaultMonitor));
    // The size is read back and graphics is resized to what the window actually took, which may
    // differ from the size asked for.
    SDL_GetWindowSize(Window, &width, &height);
    Graphics::Resize(width, height);
}

void Application::SetWindowFullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    int width, height;
    SDL_GetWindowSize(Window, &width, &height);
    Graphics::Resize(width, height);
}

bool Application::GetWindowFullscreen() {
    // In SDL the FULLSCREEN_DESKTOP mask includes the plain fullscreen bit, so exclusive
    // fullscreen also counts as true.
    return (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Application::SetWindowBorderless(bool borderless) {
    SDL_SetWindowBordered(Window, borderless ? SDL_FALSE : SDL_TRUE);
}

bool Application::IsWindowResizeable() {
    return !IsMobile();
}

int Application::GetKeyBind(int slot) {
    // An out-of-range slot gives -1, the same value as an unbound slot.
    return IsSlot(slot) ? KeyBinds[slot] : -1;
}

SDL_Keycode Application::GetKeyBindSDL(int slot) {
    // An out-of-range slot gives 0, the same value as an unbound slot.
    return IsSlot(slot) ? KeyBindsSDL[slot] : 0;
}

void Application::SetKeyBind(int slot, int keyIndex) {
    // Scripts pass both unchecked; anything out of range is refused.
    if (!IsSlot(slot) || keyIndex < -1 || keyIndex >= NUM_KEYBOARD_KEYS)
        return;
    KeyBinds[slot] = keyIndex;
    // -1 clears both tables; otherwise the keycode comes from the key's scancode, so the two
    // tables stay in step.
    if (keyIndex == -1)
        KeyBindsSDL[slot] = 0;
    else
        KeyBindsSDL[slot] = SDL_GetKeyFromScancode((SDL_Scancode)InputManager::KeyToSDLScancode[keyIndex]);
}
