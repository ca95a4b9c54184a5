/*
 * Script natives for the Application, Window, Display and Device classes, gathered in four tables
 * that the public functions at the end return as native lists. Each native first checks its
 * argument count. Range failures are reported through LOCAL and leave the state unchanged. Natives
 * that only read a value are built from the FamilyNative and StateFamilyNative templates, pairing
 * a LOCAL helper with a constant, a flag function or an accessor of Application state. The rest
 * read or write Application's fields or call SDL directly.
 */
#include "Prelude.h"

#include "stdlib/ApplicationNatives.h"

#include <algorithm>
#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/Host.h"
#include "core/input/InputTypes.h"
#include "core/StringUtils.h"
#include "render/Graphics.h"
#include "script/ScriptLock.h"

namespace {

// These are inclusive bounds for SetTargetFrameRate: 0 or 241 is reported, and the target stays as
// it was.
enum {
    MIN_TARGET_FPS = 1,
    MAX_TARGET_FPS = 240,
    // The largest window side SDL and the GL drivers take.
    MAX_WINDOW_SIDE = 16384,
};

// The caller builds the result before this runs, so its work (reading the FPS, querying SDL for
// the cursor) happens even when the count check fails; only the value is dropped.
VMValue NoArguments(int argCount, uint32_t threadID, VMValue result) {
    return LOCAL::CheckArgCount(argCount, 0, threadID) ? result : NullVal();
}

// The application's texts and integers live in its state, at no address
// fixed at compile time: the rows name the function that reaches each.
char* EngineVersion() { return Application::EngineVersion; }
char* GameTitle() { return Application::GameTitle; }
char* GameTitleShort() { return Application::GameTitleShort; }
char* GameVersion() { return Application::GameVersion; }
char* GameDescription() { return Application::GameDescription; }
const int* TargetFPS() { return &Application::TargetFPS; }
const int* Platform() { return &Host::Platform; }

// Stores at most 255 characters; a non-string changes nothing.
VMValue SetText(int argCount, VMValue* args, uint32_t threadID, char* field) {
    // The text is copied into the Application's buffer, not referenced, so later changes to the
    // script string do not reach it.
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* text = LOCAL::GetString(args, 0, threadID);
    if (text)
        StringUtils::Copy(field, text, 256);
    return NullVal();
}

VMValue Application_GetCommandLineArguments(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    // NewArray and CopyString create script objects only while the lock is held; when the lock
    // cannot be taken, the native returns null, not an empty array.
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ObjArray* array = NewArray();
    // Each argument becomes a new string object, in the order CmdLineArgs holds them.
    for (char* argument : Application::CmdLineArgs)
        array->Values->push_back(ObjectVal((Obj*)CopyString(argument)));
    return ObjectVal((Obj*)array);
}

VMValue Application_GetEngineVersionCodename(int argCount, VMValue*, uint32_t threadID) {
    // No codename is defined, so after the count check the result is always null.
    return NoArguments(argCount, threadID, NullVal());
}

VMValue Application_GetEngineVersionPrerelease(int argCount, VMValue*, uint32_t threadID) {
    return LOCAL::CheckArgCount(argCount, 0, threadID) ? LOCAL::ReturnString("indev") : NullVal();
}

VMValue Application_SetTargetFrameRate(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int rate = LOCAL::GetInteger(args, 0, threadID);
    // E.g. 300 is reported as out of range (1 - 240), and Application::SetTargetFrameRate is not
    // called.
    if (rate < MIN_TARGET_FPS || rate > MAX_TARGET_FPS)
        LOCAL::Report(threadID, "Framerate %d out of range. (%d - %d)", rate, MIN_TARGET_FPS, MAX_TARGET_FPS);
    else
        Application::SetTargetFrameRate(rate);
    return NullVal();
}

VMValue Application_GetFPS(int argCount, VMValue*, uint32_t threadID) {
    return NoArguments(argCount, threadID, DecimalVal(Application::CurrentFPS));
}

bool CheckKeyBindSlot(int slot, uint32_t threadID) {
    // Slots run from 0 to NUM_KEYBINDS - 1; a bad slot is reported and GetKeyBind returns null.
    return LOCAL::CheckRange(slot, 0, NUM_KEYBINDS - 1, "Key bind slot", threadID);
}

VMValue Application_GetKeyBind(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int slot = LOCAL::GetInteger(args, 0, threadID);
    return CheckKeyBindSlot(slot, threadID) ? IntegerVal(Application::GetKeyBind(slot)) : NullVal();
}

VMValue Application_SetKeyBind(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int slot = LOCAL::GetInteger(args, 0, threadID);
    int key = LOCAL::GetInteger(args, 1, threadID);
    // The key is checked only when the slot passes. -1 is accepted below the keyboard key indices,
    // and on either failure the bind is left as it was.
    if (CheckKeyBindSlot(slot, threadID) &&
        LOCAL::CheckRange(key, -1, NUM_KEYBOARD_KEYS - 1, "Key index", threadID))
        Application::SetKeyBind(slot, key);
    return NullVal();
}

VMValue Application_SetCursorVisible(int argCount, VMValue* args, uint32_t threadID) {
    // Any nonzero argument shows the cursor.
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        SDL_ShowCursor(LOCAL::GetInteger(args, 0, threadID) ? 1 : 0);
    return NullVal();
}

VMValue Application_GetCursorVisible(int argCount, VMValue*, uint32_t threadID) {
    // SDL_ShowCursor(-1) queries the state without changing it; only a result of 1 counts as
    // shown.
    return NoArguments(argCount, threadID, IntegerVal(SDL_ShowCursor(-1) == 1 ? 1 : 0));
}

VMValue Application_Quit(int argCount, VMValue*, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 0, threadID))
        Application::Running = false;
    return NullVal();
}

// ---- Window ---------------------------------------------------------------------------------------

// A window side from a script, truncated toward zero; false after the range
// report (sides of 0 or less, and sides beyond what SDL takes).
bool WindowSide(VMValue* args, int index, uint32_t threadID, const char* what, int* side) {
    // E.g. 800.7 gives 800; 0.5 gives 0 and is reported; 1e9 is clamped to 16385 and reported as
    // out of range rather than quietly shrunk to 16384.
    float value = LOCAL::GetDecimal(args, index, threadID);
    // Clamped before the cast, which is undefined for far-off values.
    if (value != value)
        value = 0.0f;
    // The limit is one past the largest side, so a clamped value still fails the range check
    // below.
    const float limit = (float)MAX_WINDOW_SIDE + 1.0f;
    *side = (int)std::max(-limit, std::min(value, limit));
    return LOCAL::CheckRange(*side, 1, MAX_WINDOW_SIDE, what, threadID);
}

VMValue Window_SetSize(int argCount, VMValue* args, uint32_t threadID) {
    // A window that cannot be resized ignores the call with no report.
    if (!LOCAL::CheckArgCount(argCount, 2, threadID) || !Application::IsWindowResizeable())
        return NullVal();
    int width, height;
    // A bad width is reported and stops before the height is read.
    if (!WindowSide(args, 0, threadID, "Window width", &width) ||
        !WindowSide(args, 1, threadID, "Window height", &height))
        return NullVal();
    // The stored size is updated together with the request that resizes the window.
    Application::WindowWidth = width;
    Application::WindowHeight = height;
    Application::SetWindowSize(width, height);
    return NullVal();
}

VMValue Window_SetFullscreen(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        Application::SetWindowFullscreen(LOCAL::GetInteger(args, 0, threadID) != 0);
    return NullVal();
}

VMValue Window_SetBorderless(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        Application::SetWindowBorderless(LOCAL::GetInteger(args, 0, threadID) != 0);
    return NullVal();
}

// 0 turns vertical sync on, anything else off.
VMValue Window_SetVSync(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        Graphics::SetVSync(LOCAL::GetInteger(args, 0, threadID) == 0);
    return NullVal();
}

VMValue Window_SetPosition(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int y = LOCAL::GetInteger(args, 1, threadID);
    int x = LOCAL::GetInteger(args, 0, threadID);
    // x comes from the first argument even though it is read second.
    SDL_SetWindowPosition(Application::Window, x, y);
    return NullVal();
}

VMValue Window_SetPositionCentered(int argCount, VMValue*, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 0, threadID))
        SDL_SetWindowPosition(Application::Window, (int)SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                              (int)SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    return NullVal();
}

VMValue Window_SetTitle(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* title = LOCAL::GetString(args, 0, threadID);
    // A non-string title leaves the window title unchanged.
    if (title)
        Application::SetWindowTitle(title);
    return NullVal();
}

VMValue WindowSize(int argCount, VMValue*, uint32_t threadID, bool height) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    int size[2] = {0, 0};
    // Without a window both sides read 0; height picks the second slot.
    if (Application::Window)
        SDL_GetWindowSize(Application::Window, &size[0], &size[1]);
    return IntegerVal(size[height ? 1 : 0]);
}

// ---- Display and Device ---------------------------------------------------------------------------

// A display SDL cannot describe measures 0.
VMValue DisplaySize(int argCount, VMValue*, uint32_t threadID, bool height) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    SDL_DisplayMode mode;
    // Only display 0 is queried.
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0)
        return IntegerVal(0);
    return IntegerVal(height ? mode.h : mode.w);
}

// The major, minor and patch numbers are constants in this table, while the version string is read
// from Application::EngineVersion.
const NativeEntry ApplicationNatives[] = {
    {"GetCommandLineArguments", Application_GetCommandLineArguments},
    {"GetEngineVersionString", StateFamilyNative<LOCAL::NoArgumentText, EngineVersion>},
    {"GetEngineVersionMajor", FamilyNative<LOCAL::NoArgumentConstant, 1>},
    {"GetEngineVersionMinor", FamilyNative<LOCAL::NoArgumentConstant, 3>},
    {"GetEngineVersionPatch", FamilyNative<LOCAL::NoArgumentConstant, 0>},
    {"GetEngineVersionPrerelease", Application_GetEngineVersionPrerelease},
    {"GetEngineVersionCodename", Application_GetEngineVersionCodename},
    {"GetTargetFrameRate", StateFamilyNative<LOCAL::NoArgumentInteger, TargetFPS>},
    {"SetTargetFrameRate", Application_SetTargetFrameRate},
    {"GetFPS", Application_GetFPS},
    {"GetKeyBind", Application_GetKeyBind},
    {"SetKeyBind", Application_SetKeyBind},
    {"GetGameTitle", StateFamilyNative<LOCAL::NoArgumentText, GameTitle>},
    {"GetGameTitleShort", StateFamilyNative<LOCAL::NoArgumentText, GameTitleShort>},
    {"GetGameVersion", StateFamilyNative<LOCAL::NoArgumentText, GameVersion>},
    {"GetGameDescription", StateFamilyNative<LOCAL::NoArgumentText, GameDescription>},
    {"SetGameTitle", StateFamilyNative<SetText, GameTitle>},
    {"SetGameTitleShort", StateFamilyNative<SetText, GameTitleShort>},
    {"SetGameVersion", StateFamilyNative<SetText, GameVersion>},
    {"SetGameDescription", StateFamilyNative<SetText, GameDescription>},
    {"SetCursorVisible", Application_SetCursorVisible},
    {"GetCursorVisible", Application_GetCursorVisible},
    {"Quit", Application_Quit},
};

const NativeEntry WindowNatives[] = {
    {"SetSize", Window_SetSize},
    {"SetFullscreen", Window_SetFullscreen},
    {"SetBorderless", Window_SetBorderless},
    {"SetVSync", Window_SetVSync},
    {"SetPosition", Window_SetPosition},
    {"SetPositionCentered", Window_SetPositionCentered},
    {"SetTitle", Window_SetTitle},
    {"GetWidth", FamilyNative<WindowSize, false>},
    {"GetHeight", FamilyNative<WindowSize, true>},
    {"GetFullscreen", FamilyNative<LOCAL::NoArgumentFlag, Application::GetWindowFullscreen>},
    {"IsResizeable", FamilyNative<LOCAL::NoArgumentFlag, Application::IsWindowResizeable>},
};

// These use the same names as in WindowNatives but form a separate list: display 0's mode size,
// not the window's.
const NativeEntry DisplayNatives[] = {
    {"GetWidth", FamilyNative<DisplaySize, false>},
    {"GetHeight", FamilyNative<DisplaySize, true>},
};

// Platform reads Host::Platform, while IsPC and IsMobile come from Application.
const NativeEntry DeviceNatives[] = {
    {"GetPlatform", StateFamilyNative<LOCAL::NoArgumentInteger, Platform>},
    {"IsPC", FamilyNative<LOCAL::NoArgumentFlag, Application::IsPC>},
    {"IsMobile", FamilyNative<LOCAL::NoArgumentFlag, Application::IsMobile>},
};

}  // namespace

// Each public function wraps one table; the tables stay in the unnamed namespace and are reached
// only through these lists.
NativeList ApplicationNativeList() {
    return MakeNativeList(ApplicationNatives);
}

NativeList WindowNativeList() {
    return MakeNativeList(WindowNatives);
}

NativeList DisplayNativeList() {
    return MakeNativeList(DisplayNatives);
}

NativeList DeviceNativeList() {
    return MakeNativeList(DeviceNatives);
}
