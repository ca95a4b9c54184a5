// The process: start-up in a fixed order, the single window, the paced
// frame loop and the ordered shutdown.
#ifndef QUERN_APP_APPLICATION_H
#define QUERN_APP_APPLICATION_H

#include "Prelude.h"

#include <vector>

#include <SDL2/SDL.h>

#include "core/Host.h"

class INI;
struct XMLNode;

enum {
    KeyBind_Fullscreen,
    KeyBind_DevRestartApp,
    KeyBind_DevRestartScene,
    KeyBind_DevRecompile,
    KeyBind_DevPerfSnapshot,
    KeyBind_DevLayerInfo,
    KeyBind_DevFastForward,
    KeyBind_DevFrameStepper,
    KeyBind_DevStepFrame,
    KeyBind_DevTileCol,
    KeyBind_DevObjectRegions,
    KeyBind_DevQuit,

    NUM_KEYBINDS
};

class Application {
public:
    // Every member is a reference into the application's state, or into the
    // host interface's (core/Host.h) where the layers below the host reach it.
    // ---- window and loop -----------------------------------------------------
    static SDL_Window*& Window;
    static bool& Running;
    static int& Platform;
    static int& WindowWidth;
    static int& WindowHeight;
    static int& DefaultMonitor;
    static char (&WindowTitle)[256];
    static char (&EngineVersion)[256];
    static int& TargetFPS;
    static double& FrameTimeDesired;
    static double& FrameTimeStart;
    static float& CurrentFPS;
    static bool& FirstFrame;
    static bool& GameStart;
    static std::vector<char*>& CmdLineArgs;
    static bool& AllowCmdLineSceneLoad;
    static char (&StartingScene)[256];
    static bool& DevConvertModels;
    static XMLNode*& GameConfig;

    // Durations of the last frame, in milliseconds.
    static double& MetricEventTime;
    static double& MetricAfterSceneTime;
    static double& MetricPollTime;
    static double& MetricUpdateTime;
    static double& MetricClearTime;
    static double& MetricRenderTime;
    static double& MetricPresentTime;
    static double& MetricFrameTime;

    static bool& AutomaticPerformanceSnapshots;
    static double& AutomaticPerformanceSnapshotFrameTimeThreshold;
    static double& AutomaticPerformanceSnapshotMinInterval;
    static double& AutomaticPerformanceSnapshotLastTime;

    // ---- settings and game configuration ------------------------------------
    static INI*& Settings;
    static char (&SettingsFile)[4096];
    static char (&GameTitle)[256];
    static char (&GameTitleShort)[256];
    static char (&GameVersion)[256];
    static char (&GameDescription)[256];
    static int& MasterVolume;
    static int& MusicVolume;
    static int& SoundVolume;

    // ---- life cycle ----------------------------------------------------------
    static void Run(int argc, char** argv);
    static void Init(int argc, char** argv);
    static void RunFrame(int updateCount);
    // Performs up to count updates, stopping early once a scene change or a
    // restart is pending; returns how many ran.
    static int RunUpdates(int updateCount);
    static void PollEvents();
    static void DelayFrame();
    static void Cleanup();
    // Every member back to a fresh process's value, the host's included.
    // Frees nothing: what an earlier run left belongs to whoever still
    // holds it.
    static void ResetState();
    static int HandleAppEvents(void* userdata, SDL_Event* event);
    static void MakeEngineVersion();
    static void UpdateWindowTitle();
    static void GetPerformanceSnapshot();
    // Writes a snapshot after a frame slower than the automatic-snapshot
    // threshold, when automatic snapshots are on and the least interval
    // since the last one has passed.
    static void CheckAutomaticSnapshot();
    static bool IsPC();
    static bool IsMobile();

    // Updates a pass runs for the time elapsed since the previous pass.
    static int GetUpdateCount(double elapsed);
    // The start scene named by a command-line path: the part after a
    // "Resources" folder with slashes only, or null when it lies in none.
    static const char* GetCmdLineScenePath(char* path);
    // Loads the command-line start scene when allowed, else the configured one.
    static void LoadStartScene(int argc, char** argv);

    // ---- settings and game configuration ------------------------------------
    static void InitSettings(const char* filename);
    static void ReloadSettings(const char* filename);
    static void ReloadSettings();
    static bool LoadSettings(const char* filename);
    static void ReadSettings();
    static void SaveSettings();
    static void SaveSettings(const char* filename);
    static void SetSettingsFilename(const char* filename);
    static void LoadGameConfig();
    static void LoadGameInfo();
    static char* ParseGameVersion(XMLNode* version);
    static void LoadSceneInfo();
    static void LoadAudioSettings();
    static void LoadKeyBinds();
    static void DisposeGameConfig();
    static void ResetSettingsState();

    static void SetTargetFrameRate(int fps);
    static void SetMasterVolume(int volume);
    static void SetMusicVolume(int volume);
    static void SetSoundVolume(int volume);
    static void SetWindowTitle(const char* title);
    static void SetWindowSize(int width, int height);
    static void SetWindowFullscreen(bool fullscreen);
    static bool GetWindowFullscreen();
    static void SetWindowBorderless(bool borderless);
    static bool IsWindowResizeable();
    static int GetKeyBind(int slot);
    static void SetKeyBind(int slot, int keyIndex);
    static SDL_Keycode GetKeyBindSDL(int slot);
};

#endif
