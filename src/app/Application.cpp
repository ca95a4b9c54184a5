/*
 * Runs the engine process from start to finish. Init brings up logging, SDL, the settings, a
 * hidden window and the subsystems, then reads the game's configuration and scene list; Run loads
 * the start scene, shows the window and loops. Each pass works out how many fixed updates the
 * elapsed time calls for and runs one frame of events, updates, clear, render and present. It then
 * waits out the rest of the frame and keeps the FPS and performance-snapshot bookkeeping. Cleanup
 * stops script threads before freeing the subsystems, settings and tracked memory, and ends with
 * the window and SDL.
 */
#include "Prelude.h"

#include "app/Application.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/QuitWatch.h"
#include "core/Clock.h"
#include "core/input/InputManager.h"
#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "core/math/Math.h"
#include "core/Memory.h"
#include "core/MemoryPools.h"
#include "core/StringUtils.h"
#include "core/text/INI.h"
#include "core/Wait.h"
#include "media/AudioManager.h"
#include "platform/PlatformSignals.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"
#include "script/ScriptManager.h"

namespace {

// Everything the application keeps for its window and loop, in one place:
// ResetState puts it back to a fresh process's.
struct ApplicationState {
    // Set true only as Init's last step; a quit event or quit signal clears it, which ends Run's
    // loop.
    bool Running = false;
    int DefaultMonitor = 0;
    char WindowTitle[256] = {};
    char EngineVersion[256] = {};
    int TargetFPS = 60;
    // Milliseconds per frame, kept at 1000 / TargetFPS by SetTargetFrameRate: 60 gives about
    // 16.67.
    double FrameTimeDesired = 1000.0 / 60.0;
    // Clock ticks at the start of the current frame; DelayFrame measures its deadline from here.
    double FrameTimeStart = 0.0;
    float CurrentFPS = 60.0f;
    // Copies of argv[1] onward, allocated in CopyCommandLine and freed one by one in Cleanup.
    std::vector<char*> CmdLineArgs;
    bool AllowCmdLineSceneLoad = false;
    char StartingScene[256] = {};

    double MetricEventTime = 0.0;
    double MetricAfterSceneTime = 0.0;
    double MetricPollTime = 0.0;
    double MetricUpdateTime = 0.0;
    double MetricClearTime = 0.0;
    double MetricRenderTime = 0.0;
    double MetricPresentTime = 0.0;
    double MetricFrameTime = 0.0;

    bool AutomaticPerformanceSnapshots = false;
    double AutomaticPerformanceSnapshotFrameTimeThreshold = 20.0;
    double AutomaticPerformanceSnapshotMinInterval = 5000.0;
    // Zero at start, so the first automatic snapshot can come once the clock is past the minimum
    // interval.
    double AutomaticPerformanceSnapshotLastTime = 0.0;

    // Frames counted toward the next FPS measurement; Run stamps BenchmarkTickStart whenever this
    // is zero.
    int BenchmarkFrameCount = 0;
    double BenchmarkTickStart = 0.0;
};

// The class's static members below are references bound to this object's fields, so ResetState's
// assignment of a fresh ApplicationState resets them all without rebinding anything.
ApplicationState s_App;

}  // namespace

SDL_Window*& Application::Window = Host::State.Window;
bool& Application::Running = s_App.Running;
int& Application::Platform = Host::State.Platform;
int& Application::WindowWidth = Host::State.WindowWidth;
int& Application::WindowHeight = Host::State.WindowHeight;
int& Application::DefaultMonitor = s_App.DefaultMonitor;
char (&Application::WindowTitle)[256] = s_App.WindowTitle;
char (&Application::EngineVersion)[256] = s_App.EngineVersion;
int& Application::TargetFPS = s_App.TargetFPS;
double& Application::FrameTimeDesired = s_App.FrameTimeDesired;
double& Application::FrameTimeStart = s_App.FrameTimeStart;
float& Application::CurrentFPS = s_App.CurrentFPS;
bool& Application::FirstFrame = Host::State.FirstFrame;
bool& Application::GameStart = Host::State.GameStart;
std::vector<char*>& Application::CmdLineArgs = s_App.CmdLineArgs;
bool& Application::AllowCmdLineSceneLoad = s_App.AllowCmdLineSceneLoad;
char (&Application::StartingScene)[256] = s_App.StartingScene;
bool& Application::DevConvertModels = Host::State.DevConvertModels;
XMLNode*& Application::GameConfig = Host::State.GameConfig;

double& Application::MetricEventTime = s_App.MetricEventTime;
double& Application::MetricAfterSceneTime = s_App.MetricAfterSceneTime;
double& Application::MetricPollTime = s_App.MetricPollTime;
double& Application::MetricUpdateTime = s_App.MetricUpdateTime;
double& Application::MetricClearTime = s_App.MetricClearTime;
double& Application::MetricRenderTime = s_App.MetricRenderTime;
double& Application::MetricPresentTime = s_App.MetricPresentTime;
double& Application::MetricFrameTime = s_App.MetricFrameTime;

bool& Application::AutomaticPerformanceSnapshots = s_App.AutomaticPerformanceSnapshots;
double& Application::AutomaticPerformanceSnapshotFrameTimeThreshold =
    s_App.AutomaticPerformanceSnapshotFrameTimeThreshold;
double& Application::AutomaticPerformanceSnapshotMinInterval = s_App.AutomaticPerformanceSnapshotMinInterval;
double& Application::AutomaticPerformanceSnapshotLastTime = s_App.AutomaticPerformanceSnapshotLastTime;

namespace {

// Caps the updates in one pass, so a long stall does not make the game run hundreds of updates to
// catch up.
const int MaxUpdatesPerPass = 16;
// SDL's desktop-fullscreen flag includes the plain fullscreen bit, so the masks below also count
// an exclusive-fullscreen window as fullscreen.
const Uint32 FullscreenFlags = SDL_WINDOW_FULLSCREEN_DESKTOP;

const char* PlatformName(int platform) {
    static const char* const names[] = {
        "Windows", "MacOS", "Linux", "Nintendo Switch", "PlayStation", "Xbox", "Android", "iOS",
    };
    // Anything negative, or at or past Platform_Unknown, gets "Unknown" instead of an index
    // outside the table.
    if (platform < 0 || platform >= Platform_Unknown)
        return "Unknown";
    return names[platform];
}

int CentredOn(int display) {
    return (int)SDL_WINDOWPOS_CENTERED_DISPLAY(display);
}

// Reads back the size the window really has, which after a fullscreen change differs from
// WindowWidth and WindowHeight, and hands it to the renderer.
void ResizeGraphicsToWindow() {
    int width, height;
    SDL_GetWindowSize(Application::Window, &width, &height);
    Graphics::Resize(width, height);
}

void CopyCommandLine(int argc, char** argv) {
    // Starts at 1 to skip the program name; each argument is duplicated, so the list owns its
    // strings until Cleanup frees them.
    for (int i = 1; i < argc; i++)
        Application::CmdLineArgs.push_back(StringUtils::Duplicate(argv[i]));
}

void ApplyFullscreenSetting() {
    bool fullscreen = false;
    Application::Settings->GetBool("display", "fullscreen", &fullscreen);
    // Compares with the window's present mode, so a window already in the wanted mode is not
    // switched and the renderer is not resized for nothing.
    bool isFullscreen = (SDL_GetWindowFlags(Application::Window) & FullscreenFlags) != 0;
    if (fullscreen == isFullscreen)
        return;
    SDL_SetWindowFullscreen(Application::Window, fullscreen ? FullscreenFlags : 0);
    ResizeGraphicsToWindow();
}

// The quit is taken once no script thread runs on: what follows is the
// engine's own shutdown, which the quit watch leaves to it.
void TakeQuit() {
    ScriptManager::StopScriptThreads();
    QuitWatch::Answered();
}

// Used where the loop cannot go on: Cleanup tears everything down, then the process ends with
// status -1.
[[noreturn]] void ExitFromMainThread() {
    Application::Cleanup();
    exit(-1);
}

}  // namespace

// ---- start-up ---------------------------------------------------------------

void Application::MakeEngineVersion() {
    // The fixed numbers give "1.3.0-indev".
    snprintf(EngineVersion, sizeof EngineVersion, "%d.%d.%d-%s", 1, 3, 0, "indev");
}

void Application::Init(int argc, char** argv) {
    // Cleanup is registered first, so a fatal error anywhere in the rest of start-up still tears
    // down what was brought up.
    Host::SetFatalHook(Cleanup);

    MakeEngineVersion();
    Log::Init();
    Log::Print(LOG_INFO, "Quern Game Engine %s", EngineVersion);
    MemoryPools::Init();

    SDL_SetHint("SDL_WINDOWS_DISABLE_THREAD_NAMING", "1");
    SDL_SetHint("SDL_ACCELEROMETER_AS_JOYSTICK", "0");
    SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "0");
    // A failed SDL_Init is only logged and start-up goes on; it is the window creation below that
    // stops the process when no window can be made.
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) < 0)
        Log::Print(LOG_INFO, "SDL_Init failed with error: %s", SDL_GetError());
    Log::Print(LOG_VERBOSE, "CPU Core Count: %d", SDL_GetCPUCount());
    Log::Print(LOG_INFO, "System Memory: %d MB", SDL_GetSystemRAM());
    // The filter sees each event as it is pushed, so HandleAppEvents takes the app life-cycle
    // events there and does not wait for the next PollEvents.
    SDL_SetEventFilter(HandleAppEvents, nullptr);
    QuitWatch::Start();

    // Settings come before the window: they give the retina flag and DefaultMonitor used below.
    InitSettings("config.ini");
    Graphics::ChooseBackend();

    bool retina = false;
    Settings->GetBool("display", "retina", &retina);
    // The window starts hidden and at the host's default size. Once GameConfig's display size is
    // known, ShowFirstFrame sizes it, centres it and shows it.
    Uint32 flags = SDL_WINDOW_HIDDEN | Graphics::GetWindowFlags();
    if (retina)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    Window = SDL_CreateWindow(nullptr, CentredOn(DefaultMonitor), CentredOn(DefaultMonitor), WindowWidth,
                              WindowHeight, flags);
    if (!Window) {
        // Nothing can be drawn or shown without it; stop instead of drawing
        // into a null window.
        Log::Print(LOG_ERROR, "Could not create window: %s", SDL_GetError());
        ExitFromMainThread();
    }
    ApplyFullscreenSetting();
    CopyCommandLine(argc, argv);

    // Subsystems start only once the window exists. ResourceManager must be up before
    // GameConfig.xml and the scene list can be read from resources.
    Math::Init();
    Graphics::Init();
    ResourceManager::Init(nullptr);
    AudioManager::Init();
    InputManager::Init();
    Clock::Init();

    // Defaults for what GameConfig.xml may set; a config with no engine element leaves 60 frames
    // per second.
    TargetFPS = 60;
    FrameTimeDesired = 1000.0 / 60.0;
    StartingScene[0] = '\0';
    GameConfig = nullptr;

    // The loaders below read GameConfig through ConfigRoot, so the document stays parsed until
    // DisposeGameConfig frees it after the last of them. LoadAudioSettings and LoadKeyBinds run
    // after LoadGameConfig, so config.ini's values override the game's.
    if (ResourceManager::ResourceExists("GameConfig.xml"))
        LoadGameConfig();
    LoadGameInfo();
    LoadSceneInfo();
    LoadAudioSettings();
    LoadKeyBinds();
    InputManager::InitPlayerControls();
    DisposeGameConfig();

    Log::Print(LOG_INFO, "Current Platform: %s", PlatformName(Platform));
    WindowTitle[0] = '\0';
    // The window title starts as the short title chosen by LoadGameInfo, which is the full title
    // unless shortTitle gives one.
    StringUtils::Copy(WindowTitle, GameTitleShort, sizeof WindowTitle);
    UpdateWindowTitle();
    Running = true;
}

// Example: "C:\Games\Resources\Scenes\Zone1.tmx" matches the backslash folder and yields
// "Scenes/Zone1.tmx". The result points into path, which is changed in place.
const char* Application::GetCmdLineScenePath(char* path) {
    static const char* const folders[] = {"/Resources/", "\\Resources\\"};
    // The forward-slash form is tried first; the match ignores case, so "/resources/" is found
    // too.
    for (const char* folder : folders) {
        char* found = StringUtils::StrCaseStr(path, folder);
        if (found) {
            char* scene = found + strlen(folder);
            StringUtils::ReplacePathSeparatorsInPlace(scene);
            return scene;
        }
    }
    return nullptr;
}

void Application::LoadStartScene(int argc, char** argv) {
    // Only the first argument is taken as a scene, and only when GameConfig.xml allowed it.
    // Otherwise the configured StartingScene is used; when it is empty, no scene is loaded here.
    if (argc > 1 && Application::AllowCmdLineSceneLoad) {
        const char* scene = Application::GetCmdLineScenePath(argv[1]);
        if (scene)
            Scene::LoadScene(scene);
        else
            Log::Print(LOG_WARN, "Map file \"%s\" not inside Resources folder!", argv[1]);
    }
    else if (Application::StartingScene[0]) {
        Scene::LoadScene(Application::StartingScene);
    }
}

namespace {

void ShowFirstFrame() {
    // Applies the size GameConfig.xml may have set after the window was created, and recentres the
    // window on the default monitor.
    SDL_SetWindowSize(Application::Window, Application::WindowWidth, Application::WindowHeight);
    SDL_SetWindowPosition(Application::Window, CentredOn(Application::DefaultMonitor),
                          CentredOn(Application::DefaultMonitor));
    ResizeGraphicsToWindow();
    // One cleared frame is presented before the window is shown, so the window does not appear
    // with undefined contents.
    Graphics::Clear();
    Graphics::Present();
    SDL_ShowWindow(Application::Window);
}

void MeasureFPS() {
    // Measures once every TargetFPS frames. Example: at 60, if those 60 frames took 1200 ms,
    // CurrentFPS becomes 60 * 1000 / 1200 = 50.
    if (++s_App.BenchmarkFrameCount < Application::TargetFPS)
        return;
    double elapsed = Clock::GetTicks() - s_App.BenchmarkTickStart;
    s_App.BenchmarkFrameCount = 0;
    Application::CurrentFPS = (float)(Application::TargetFPS * (1000.0 / floor(elapsed)));
}

}  // namespace

void Application::CheckAutomaticSnapshot() {
    // Returns at once unless snapshots are on and the last frame ran longer than the threshold:
    // with 20 ms, a 25 ms frame qualifies and a 20 ms one does not.
    if (!AutomaticPerformanceSnapshots || MetricFrameTime <= AutomaticPerformanceSnapshotFrameTimeThreshold)
        return;
    double now = Clock::GetTicks();
    if (now - AutomaticPerformanceSnapshotLastTime <= AutomaticPerformanceSnapshotMinInterval)
        return;
    AutomaticPerformanceSnapshotLastTime = now;
    GetPerformanceSnapshot();
}

// ---- the loop -----------------------------------------------------------------

void Application::Run(int argc, char** argv) {
    // Init exits the process itself when the window cannot be made; Running is set only at Init's
    // end.
    Init(argc, argv);
    if (!Running) {
        Cleanup();
        return;
    }

    Scene::Init();
    LoadStartScene(argc, argv);
    Scene::Restart();
    UpdateWindowTitle();
    ShowFirstFrame();

    // A double: a float's resolution at hours of ticks would make the game
    // run fast.
    double previousTick = Clock::GetTicks();
    while (Running) {
        QuitWatch::LoopPassed();
        // "Exit Game" chosen on a script thread, which leaves the shutdown
        // to this one.
        if (Host::FatalExitRequested())
            ExitFromMainThread();
        double now = Clock::GetTicks();
        // Updates follow the time between pass starts, so the last pass's render and delay count
        // toward this pass's update count.
        int updates = GetUpdateCount(now - previousTick);
        previousTick = now;
        // A new FPS measurement window starts on the pass after MeasureFPS resets the count.
        if (s_App.BenchmarkFrameCount == 0)
            s_App.BenchmarkTickStart = previousTick;

        RunFrame(updates);
        DelayFrame();
        MeasureFPS();
        CheckAutomaticSnapshot();
    }

    // Script threads are stopped before the scene is disposed, so none runs over a scene that is
    // being freed.
    TakeQuit();
    Scene::Dispose();
    Cleanup();
}

int Application::GetUpdateCount(double elapsed) {
    // Example at 60 FPS: 50 ms elapsed gives 3 updates, 20 ms rounds to 1, and 400 ms rounds to
    // 24, which is capped at 16.
    double frames = std::round(elapsed / FrameTimeDesired);
    // The first frame always gets one update, however long loading took; the negated test also
    // sends zero, negative and NaN results to one.
    if (FirstFrame || !(frames > 1.0))
        return 1;
    return frames >= MaxUpdatesPerPass ? MaxUpdatesPerPass : (int)frames;
}

int Application::RunUpdates(int updateCount) {
    int done = 0;
    while (done < updateCount) {
        // The metrics are reset on each update, so after several updates they hold only the last
        // one's times.
        Scene::ResetPerf();
        MetricPollTime = 0.0;
        MetricUpdateTime = 0.0;

        double start = Clock::GetTicks();
        InputManager::Poll();
        MetricPollTime = Clock::GetTicks() - start;

        start = Clock::GetTicks();
        Scene::Update();
        MetricUpdateTime = Clock::GetTicks() - start;

        done++;
        // A pending scene change or restart ends the pass. With a count of 3 and a restart asked
        // for in the first update, 1 is returned and the other two are dropped.
        if (Scene::NextScene[0] || Scene::DoRestart)
            break;
    }
    return done;
}

void Application::RunFrame(int updateCount) {
    FrameTimeStart = Clock::GetTicks();

    double start = Clock::GetTicks();
    PollEvents();
    MetricEventTime = Clock::GetTicks() - start;

    // Cleared after the first event poll, so from the next pass on GetUpdateCount may grant more
    // than one update.
    FirstFrame = false;

    start = Clock::GetTicks();
    Scene::AfterScene();
    MetricAfterSceneTime = Clock::GetTicks() - start;

    RunUpdates(updateCount);

    start = Clock::GetTicks();
    Graphics::Clear();
    MetricClearTime = Clock::GetTicks() - start;

    start = Clock::GetTicks();
    Scene::Render();
    MetricRenderTime = Clock::GetTicks() - start;

    start = Clock::GetTicks();
    Graphics::Present();
    MetricPresentTime = Clock::GetTicks() - start;

    // What the frame logged reaches the file even if the game is killed.
    Log::Flush();
    // Includes the log flush; this is the time CheckAutomaticSnapshot compares with its threshold.
    MetricFrameTime = Clock::GetTicks() - FrameTimeStart;
}

void Application::DelayFrame() {
    // Example at 60 FPS: a frame that took 10 ms leaves about 6.67 ms. The OS sleep covers about
    // 5.67 ms and the spin covers the rest; a frame over budget returns at once.
    double remaining = FrameTimeStart + FrameTimeDesired - Clock::GetTicks();
    if (remaining < 0.0)
        return;
    // Sleep through the OS until a millisecond before the deadline, where its
    // wake-up is too coarse, then spin on the clock.
    if (remaining > 1.0)
        Clock::Delay(remaining - 1.0);
    // A delay cut short by a quit request leaves the rest unspun: at a low
    // frame rate that rest is most of a second.
    if (Wait::QuitRequested())
        return;
    // Busy-waits without yielding, which holds the frame to its time within the clock's
    // resolution.
    while (Clock::GetTicks() - FrameTimeStart < FrameTimeDesired) {
    }
}

// ---- events -------------------------------------------------------------------

namespace {

void ToggleFullscreen() {
    // Flips between desktop fullscreen and windowed, then resizes the renderer to the new window
    // size.
    bool windowed = (SDL_GetWindowFlags(Application::Window) & FullscreenFlags) == 0;
    SDL_SetWindowFullscreen(Application::Window, windowed ? FullscreenFlags : 0);
    ResizeGraphicsToWindow();
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        Application::Running = false;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_RESIZED)
            Graphics::Resize(event.window.data1, event.window.data2);
        break;
    case SDL_KEYDOWN:
        // An unbound slot reads as keycode 0; the second test keeps a key event whose keycode is 0
        // from matching it.
        if (event.key.keysym.sym == Application::GetKeyBindSDL(KeyBind_Fullscreen) && event.key.keysym.sym != 0)
            ToggleFullscreen();
        break;
    case SDL_CONTROLLERDEVICEADDED:
        Log::Print(LOG_VERBOSE, "Added controller device %d", event.cdevice.which);
        InputManager::AddController(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        Log::Print(LOG_VERBOSE, "Removed controller device %d", event.cdevice.which);
        InputManager::RemoveController(event.cdevice.which);
        break;
    default:
        break;
    }
}

}  // namespace

// SDL turns SIGTERM and SIGINT into its quit event; the signal itself is
// taken too, for a run where SDL watches no signals.
void Application::PollEvents() {
    SDL_Event event;
    // Drains every queued event before the scene runs, so one frame sees all the input that
    // arrived since the last.
    while (SDL_PollEvent(&event))
        HandleEvent(event);
    if (Platform::QuitSignalReceived())
        Running = false;
}

// Returning 0 drops a life-cycle event from SDL's queue once the scene has been told of it;
// returning 1 keeps every other event for PollEvents.
int Application::HandleAppEvents(void*, SDL_Event* event) {
    const char* name = nullptr;
    switch (event->type) {
    case SDL_APP_TERMINATING:
        name = "SDL_APP_TERMINATING";
        break;
    case SDL_APP_LOWMEMORY:
        name = "SDL_APP_LOWMEMORY";
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        name = "SDL_APP_WILLENTERBACKGROUND";
        break;
    case SDL_APP_DIDENTERBACKGROUND:
        name = "SDL_APP_DIDENTERBACKGROUND";
        break;
    case SDL_APP_WILLENTERFOREGROUND:
        name = "SDL_APP_WILLENTERFOREGROUND";
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        name = "SDL_APP_DIDENTERFOREGROUND";
        break;
    default:
        return 1;
    }
    Log::Print(LOG_VERBOSE, "%s", name);
    Scene::OnEvent(event->type);
    return 0;
}

// ---- window title and platform ------------------------------------------------

void Application::UpdateWindowTitle() {
    // 512 bytes hold a full 256-byte title plus either suffix.
    char title[512];
    StringUtils::Copy(title, WindowTitle, sizeof title);
    // Flags 1 and 2 name the tile collision path on view; any other value adds nothing.
    if (Scene::ShowTileCollisionFlag == 1)
        StringUtils::Concat(title, " (Viewing Path A)", sizeof title);
    else if (Scene::ShowTileCollisionFlag == 2)
        StringUtils::Concat(title, " (Viewing Path B)", sizeof title);
    // Before the window exists nothing is shown; WindowTitle still holds the title for the first
    // call after creation.
    if (Window)
        SDL_SetWindowTitle(Window, title);
}

bool Application::IsPC() {
    // Relies on the desktop platforms being consecutive values, from Windows through Linux.
    return Platform >= Platform_Windows && Platform <= Platform_Linux;
}

bool Application::IsMobile() {
    return Platform == Platform_Android || Platform == Platform_iOS;
}

// ---- shutdown -------------------------------------------------------------------

void Application::Cleanup() {
    // Script threads run on what is freed below.
    TakeQuit();
    // Subsystems go first, while the tracked memory and memory pools they may use are still in
    // place.
    QuitWatch::Stop();
    ResourceManager::Dispose();
    AudioManager::Dispose();
    InputManager::Dispose();
    Graphics::Dispose();

    // Each argument was duplicated in CopyCommandLine; clearing the list afterwards leaves no
    // freed pointers for a later Init.
    for (char* arg : CmdLineArgs)
        Memory::Free(arg);
    CmdLineArgs.clear();
    // What Init read goes with it, before tracked memory is freed under it:
    // a second Init in the process then reads the scene list and settings
    // afresh instead of adding to the old list or disposing freed settings.
    SceneInfo::Dispose();
    if (Settings) {
        Settings->Dispose();
        Settings = nullptr;
    }

    // Leaks are reported before tracked memory is cleared, so anything still held at this point
    // shows up.
    Memory::PrintLeak();
    Memory::ClearTrackedMemory();
    MemoryPools::Dispose();
    Log::Close();

    // The window is destroyed just before SDL_Quit and then nulled, so UpdateWindowTitle and a
    // second Cleanup skip it.
    if (Window) {
        SDL_DestroyWindow(Window);
        Window = nullptr;
    }
    SDL_Quit();
}

void Application::ResetState() {
    // The host's state is reset first, then this file's, the quit watch's and the settings';
    // nothing is freed.
    Host::ResetState();
    s_App = ApplicationState();
    QuitWatch::ResetState();
    ResetSettingsState();
}
