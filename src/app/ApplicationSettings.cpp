/*
 * Reads the player's settings from config.ini and the game's configuration from GameConfig.xml,
 * and provides the setters that push values into the window, the audio manager and the key
 * bindings. InitSettings loads or creates the INI and reads its developer and display keys. Init
 * then has LoadGameConfig parse GameConfig.xml and apply its engine, display and audio sections.
 * LoadGameInfo, LoadSceneInfo and LoadKeyBinds read the same parsed document until
 * DisposeGameConfig frees it. Wherever both files give a value, config.ini is read after
 * GameConfig.xml, so the player's file overrides the game's.
 */
#include "Prelude.h"

#include <cstring>
#include <string>

#include "app/Application.h"
#include "core/input/InputManager.h"
#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "core/text/ConfigLog.h"
#include "core/text/INI.h"
#include "core/text/XMLParser.h"
#include "media/AudioManager.h"
#include "media/ImageFormat.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"
#include "script/ScriptManager.h"

namespace {

// Everything the application keeps of the settings and the game's
// configuration, in one place: ResetSettingsState puts it back to a fresh
// process's.
struct SettingsState {
    // The path Save writes to; set by whichever call last loaded or named a settings file.
    char SettingsFile[4096] = {};
    char GameTitle[256] = {};
    char GameTitleShort[256] = {};
    char GameVersion[256] = {};
    char GameDescription[256] = {};
    int MasterVolume = 100;
    int MusicVolume = 100;
    int SoundVolume = 100;
    // The key index for each slot, in the KeyBind enum's order, next to the matching SDL keycode;
    // SetKeyBind sets both together.
    int KeyBinds[NUM_KEYBINDS] = {};
    SDL_Keycode KeyBindsSDL[NUM_KEYBINDS] = {};
};

// As in Application.cpp, ResetSettingsState's assignment resets every static reference bound to
// these fields.
SettingsState s_Settings;

}  // namespace

INI*& Application::Settings = Host::State.Settings;
char (&Application::SettingsFile)[4096] = s_Settings.SettingsFile;
char (&Application::GameTitle)[256] = s_Settings.GameTitle;
char (&Application::GameTitleShort)[256] = s_Settings.GameTitleShort;
char (&Application::GameVersion)[256] = s_Settings.GameVersion;
char (&Application::GameDescription)[256] = s_Settings.GameDescription;
int& Application::MasterVolume = s_Settings.MasterVolume;
int& Application::MusicVolume = s_Settings.MusicVolume;
int& Application::SoundVolume = s_Settings.SoundVolume;

namespace {

int ClampVolume(int volume) {
    // Example: -5 gives 0, 130 gives 100, and 75 stays 75.
    return volume < 0 ? 0 : volume > 100 ? 100 : volume;
}

bool IsSlot(int slot) {
    return slot >= 0 && slot < NUM_KEYBINDS;
}

}  // namespace

void Application::ResetSettingsState() {
    s_Settings = SettingsState();
}

// ---- settings file ----------------------------------------------------------

void Application::InitSettings(const char* filename) {
    // A file that loads replaces any INI already held. A file that does not keeps the held INI;
    // only when none is held is a new one made, with fullscreen and vsync off.
    INI* loaded = INI::Load(filename);
    if (loaded) {
        StringUtils::Copy(SettingsFile, filename, sizeof SettingsFile);
        if (Settings)
            Settings->Dispose();
        Settings = loaded;
    }
    else if (!Settings) {
        StringUtils::Copy(SettingsFile, filename, sizeof SettingsFile);
        Settings = INI::New(SettingsFile);
        Settings->SetBool("display", "fullscreen", false);
        Settings->SetBool("display", "vsync", false);
    }

    int logLevel = 0;
    Settings->GetInteger("dev", "logLevel", &logLevel);
    Settings->GetBool("dev", "trackMemory", &Memory::IsTracking);
    Log::SetLogLevel(logLevel);
    Settings->GetBool("dev", "autoPerfSnapshots", &AutomaticPerformanceSnapshots);
    // The file gives the minimum interval in seconds, while the state keeps milliseconds: the
    // default 5 becomes 5000.
    int minFrameTime = 20, minInterval = 5;
    Settings->GetInteger("dev", "apsMinFrameTime", &minFrameTime);
    Settings->GetInteger("dev", "apsMinInterval", &minInterval);
    AutomaticPerformanceSnapshotFrameTimeThreshold = minFrameTime;
    AutomaticPerformanceSnapshotMinInterval = minInterval * 1000.0;

    Settings->GetBool("display", "vsync", &Graphics::VsyncEnabled);
    Settings->GetInteger("display", "multisample", &Graphics::MultisamplingEnabled);
    // Read here, before Init creates the window, which is centred on this monitor.
    Settings->GetInteger("display", "defaultMonitor", &DefaultMonitor);
}

void Application::ReloadSettings(const char* filename) {
    // The held settings are replaced only when the new file loads; the audio and key settings are
    // then applied from it.
    if (LoadSettings(filename))
        ReadSettings();
}

void Application::ReloadSettings() {
    // Reload reads the held file again; its values are applied only when the reload succeeds.
    if (Settings && Settings->Reload())
        ReadSettings();
}

bool Application::LoadSettings(const char* filename) {
    INI* loaded = INI::Load(filename);
    // A failed load leaves the held settings and SettingsFile as they were.
    if (!loaded)
        return false;
    StringUtils::Copy(SettingsFile, filename, sizeof SettingsFile);
    if (Settings)
        Settings->Dispose();
    Settings = loaded;
    return true;
}

void Application::ReadSettings() {
    LoadAudioSettings();
    LoadKeyBinds();
}

void Application::SaveSettings() {
    if (Settings)
        Settings->Save();
}

void Application::SaveSettings(const char* filename) {
    if (Settings)
        Settings->Save(filename);
}

void Application::SetSettingsFilename(const char* filename) {
    StringUtils::Copy(SettingsFile, filename, sizeof SettingsFile);
    // Only changes where Save writes; nothing is read or written now.
    if (Settings)
        Settings->SetFilename(SettingsFile);
}

// ---- reading GameConfig.xml -------------------------------------------------
//
// An element read for its text yields the text of its first child; one with
// no child at all (<startscene/>) yields the empty text.

namespace {

const char* const GameConfigFile = "GameConfig.xml";

// The document's first element, whatever its name.
XMLNode* FirstElement(XMLNode* document) {
    // A null document, when there is no GameConfig.xml or it failed to parse, gives null. Child
    // passes null through, so every reader below then finds nothing.
    if (!document)
        return nullptr;
    for (XMLNode* child : document->Children)
        if (child->Name.Type == XML_TOKEN_ELEMENT)
            return child;
    return nullptr;
}

XMLNode* ConfigRoot() {
    return FirstElement(Application::GameConfig);
}

XMLNode* Child(XMLNode* node, const char* name) {
    // Accepts a null node, so lookups can be chained on a node that may be absent.
    return node ? XMLParser::SearchNode(node, name) : nullptr;
}

// The element must not be null; each *Child helper checks this before calling.
void ReadText(XMLNode* element, char* buffer, size_t size) {
    if (element->Children.empty())
        buffer[0] = '\0';
    else
        XMLParser::CopyTokenToString(element->Children[0]->Name, buffer, size);
}

// A bool element is true when its text, cut to 4 characters, is "true".
bool ReadBool(XMLNode* element) {
    char text[5];
    ReadText(element, text, sizeof text);
    return strcmp(text, "true") == 0;
}

// Parses the token as an integer; false, *out unchanged, when it is none.
bool TokenToInteger(Token token, int* out) {
    char text[32];
    XMLParser::CopyTokenToString(token, text, sizeof text);
    return StringUtils::ToNumber(out, text);
}

bool ReadInteger(XMLNode* element, int* out) {
    char text[32];
    ReadText(element, text, sizeof text);
    return StringUtils::ToNumber(out, text);
}

void ReadBoolChild(XMLNode* parent, const char* name, bool* out) {
    XMLNode* element = Child(parent, name);
    if (element)
        *out = ReadBool(element);
}

void ReadIntegerChild(XMLNode* parent, const char* name, int* out) {
    XMLNode* element = Child(parent, name);
    // A value that is not a number leaves *out unchanged, so the caller's default holds: a
    // framerate of "fast" keeps 60.
    if (element)
        ReadInteger(element, out);
}

void ReadTextChild(XMLNode* parent, const char* name, char* buffer, size_t size) {
    XMLNode* element = Child(parent, name);
    if (element)
        ReadText(element, buffer, size);
}

// The volume attribute of an element, clamped and stored through the setter.
void ReadVolume(XMLNode* element, void (*set)(int)) {
    // Without a volume attribute the volume stays as it was; a given value is clamped to 0..100 by
    // the setter.
    if (!XMLParser::HasAttribute(element, "volume"))
        return;
    int volume;
    if (TokenToInteger(XMLParser::GetAttribute(element, "volume"), &volume))
        set(volume);
}

// A limit on what a game's data may ask for; only a positive number sets it.
void ReadLimitChild(XMLNode* parent, const char* name, uint32_t* limit) {
    int value = 0;
    ReadIntegerChild(parent, name, &value);
    // Zero, a negative number, a non-number or a missing element leaves the engine's own limit in
    // place.
    if (value > 0)
        *limit = (uint32_t)value;
}

// The category that activeCategory selects, by number or by name; the
// first, with a warning, when it selects none: a game that starts nowhere
// shows only a black window.
int ChooseCategory(XMLNode* element) {
    if (!element)
        return 0;
    int number;
    // A number is checked against the list, and text that is not a number is looked up as a
    // category name. Example with three categories: "2" selects the third, "7" warns and gives 0,
    // and "Zones" selects the category of that name if there is one.
    if (ReadInteger(element, &number)) {
        if (SceneInfo::IsCategoryValid(number))
            return number;
        ConfigLog::Print(LOG_WARN, ConfigPlace::Of(GameConfigFile, element),
                         "activeCategory %d is not a category of the scene list (it has %d); using the first",
                         number, (int)SceneInfo::Categories.size());
        return 0;
    }
    char name[256];
    ReadText(element, name, sizeof name);
    int id = SceneInfo::GetCategoryID(name);
    if (id >= 0)
        return id;
    // An empty name selects the first category without a warning.
    if (name[0])
        ConfigLog::Print(LOG_WARN, ConfigPlace::Of(GameConfigFile, element),
                         "activeCategory \"%s\" names no category of the scene list; using the first", name);
    return 0;
}

// The start entry in the category: startSceneNum, replaced by the entry
// that startscene names when the category has one of that name; the first,
// with a warning, when startSceneNum is past the category's entries.
int ChooseEntry(XMLNode* root, int category) {
    int entry = 0;
    XMLNode* number = Child(root, "startSceneNum");
    if (number)
        ReadInteger(number, &entry);
    XMLNode* startScene = Child(root, "startscene");
    if (startScene) {
        char name[256];
        ReadText(startScene, name, sizeof name);
        // The startscene name overrides startSceneNum when the category has an entry of that name;
        // otherwise the number stands.
        int id = SceneInfo::GetEntryID(category, name);
        if (id >= 0)
            entry = id;
    }
    if (SceneInfo::IsEntryValid(category, entry))
        return entry;
    // Entry 0 of a category without scenes is no setting's fault.
    if (entry != 0) {
        SceneListCategory& list = SceneInfo::Categories[(size_t)category];
        ConfigLog::Print(LOG_WARN, ConfigPlace::Of(GameConfigFile, number),
                         "startSceneNum %d is not a scene of category \"%s\" (it has %d); using the first", entry,
                         list.Name, (int)list.Entries.size());
    }
    return 0;
}

// The frame rate goes through the setter's clamp: 0 becomes 1, 300 becomes 240, and a missing
// framerate element gives 60.
void ApplyEngineConfig(XMLNode* engine) {
    int fps = 60;
    ReadIntegerChild(engine, "framerate", &fps);
    Application::SetTargetFrameRate(fps);
    ReadBoolChild(engine, "allowCmdLineSceneLoad", &Application::AllowCmdLineSceneLoad);
    ReadBoolChild(engine, "loadAllClasses", &ScriptManager::LoadAllClasses);
    ReadBoolChild(engine, "useSoftwareRenderer", &Graphics::UseSoftwareRenderer);
    ReadBoolChild(engine, "enablePaletteUsage", &Graphics::UsePalettes);
    ReadLimitChild(engine, "maxImagePixels", &ImageFormat::MaxPixels);
    ReadLimitChild(engine, "maxSceneEntities", &Scene::MaxFileEntities);
}

void ApplyDisplayConfig(XMLNode* display) {
    // The window already exists by now; ShowFirstFrame later applies these sizes to it.
    ReadIntegerChild(display, "width", &Application::WindowWidth);
    ReadIntegerChild(display, "height", &Application::WindowHeight);
}

void ApplyAudioConfig(XMLNode* audio) {
    ReadVolume(audio, Application::SetMasterVolume);
    // The master volume is an attribute of the audio element itself; music and sound come from its
    // child elements.
    ReadVolume(Child(audio, "music"), Application::SetMusicVolume);
    ReadVolume(Child(audio, "sound"), Application::SetSoundVolume);
}

// The names config files use for each key slot, in the KeyBind enum's order; KeyBindDefaults gives
// the fallback key for the same slot.
const char* const KeyBindNames[NUM_KEYBINDS] = {
    "fullscreen",      "devRestartApp",   "devRestartScene",      "devRecompile",
    "devPerfSnapshot", "devLogLayerInfo", "devFastForward",       "devToggleFrameStepper",
    "devStepFrame",    "devShowTileCol",  "devShowObjectRegions", "devQuit",
};

const char* const KeyBindDefaults[NUM_KEYBINDS] = {
    "F4", "F1", "F6", "F5", "F3", "F2", "BACKSPACE", "F9", "F10", "F7", "F8", "ESCAPE",
};

}  // namespace

// ---- game configuration -----------------------------------------------------

void Application::LoadGameConfig() {
    // Cleared first, so a config without startscene leaves LoadSceneInfo free to pick the start
    // scene from the scene list.
    StartingScene[0] = '\0';
    // The parsed document stays in GameConfig for the other loaders; DisposeGameConfig frees it.
    GameConfig = XMLParser::ParseFromResource(GameConfigFile);
    XMLNode* root = ConfigRoot();
    if (!root)
        return;

    XMLNode* engine = Child(root, "engine");
    if (engine)
        ApplyEngineConfig(engine);
    XMLNode* display = Child(root, "display");
    if (display)
        ApplyDisplayConfig(display);
    XMLNode* audio = Child(root, "audio");
    if (audio)
        ApplyAudioConfig(audio);
    ReadTextChild(root, "startscene", StartingScene, sizeof StartingScene);
}

void Application::LoadGameInfo() {
    // Defaults come first, so a missing config or a missing element leaves these values.
    StringUtils::Copy(GameTitle, "Quern Game Engine", sizeof GameTitle);
    StringUtils::Copy(GameTitleShort, GameTitle, sizeof GameTitleShort);
    StringUtils::Copy(GameVersion, "1.0", sizeof GameVersion);
    StringUtils::Copy(GameDescription, "Grist for the mill", sizeof GameDescription);

    XMLNode* root = ConfigRoot();
    if (!root)
        return;
    // gameTitle wins over name; the short title follows the title unless shortTitle is given.
    XMLNode* title = Child(root, "gameTitle");
    if (!title)
        title = Child(root, "name");
    if (title) {
        ReadText(title, GameTitle, sizeof GameTitle);
        StringUtils::Copy(GameTitleShort, GameTitle, sizeof GameTitleShort);
    }
    ReadTextChild(root, "shortTitle", GameTitleShort, sizeof GameTitleShort);
    XMLNode* version = Child(root, "version");
    if (version) {
        char* text = ParseGameVersion(version);
        // An empty version text keeps "1.0"; the returned copy is freed either way.
        if (text && *text)
            StringUtils::Copy(GameVersion, text, sizeof GameVersion);
        Memory::Free(text);
    }
    ReadTextChild(root, "description", GameDescription, sizeof GameDescription);
}

char* Application::ParseGameVersion(XMLNode* version) {
    char text[256] = "";
    if (!version)
        return StringUtils::Duplicate(text);
    // A version with a single child is read as plain text, as in <version>2.1</version>.
    if (version->Children.size() == 1) {
        XMLParser::CopyTokenToString(version->Children[0]->Name, text, sizeof text);
        return StringUtils::Duplicate(text);
    }

    // major[.minor[.patch[-prerelease]]], stopping at the first one missing.
    static const char* const parts[] = {"major", "minor", "patch", "prerelease"};
    static const char* const separators[] = {"", ".", ".", "-"};
    // Example: major 1, minor 4 and prerelease beta with no patch give "1.4", because the missing
    // patch stops the walk before prerelease. With all four parts the result is "1.4.2-beta".
    for (int i = 0; i < 4; i++) {
        XMLNode* part = Child(version, parts[i]);
        if (!part)
            break;
        char partText[256];
        ReadText(part, partText, sizeof partText);
        StringUtils::Concat(text, separators[i], sizeof text);
        StringUtils::Concat(text, partText, sizeof text);
    }
    // Returns a heap copy that the caller frees with Memory::Free.
    return StringUtils::Duplicate(text);
}

void Application::LoadSceneInfo() {
    // Reset first, so a game without a scene list starts at category 0, entry 0.
    Scene::ActiveCategory = 0;
    Scene::CurrentSceneInList = 0;

    // The list in the Game folder is preferred; the top-level one is the fallback.
    const char* listPath = "Game/SceneConfig.xml";
    if (!ResourceManager::ResourceExists(listPath)) {
        listPath = "SceneConfig.xml";
        if (!ResourceManager::ResourceExists(listPath))
            return;
    }
    XMLNode* list = XMLParser::ParseFromResource(listPath);
    if (!list)
        return;
    // A list that SceneInfo rejects is freed, and the category and entry stay at 0.
    if (!SceneInfo::Load(FirstElement(list))) {
        XMLParser::Free(list);
        return;
    }

    XMLNode* root = ConfigRoot();
    // The category must be chosen first, because the entry is checked against it.
    Scene::ActiveCategory = ChooseCategory(Child(root, "activeCategory"));
    Scene::CurrentSceneInList = ChooseEntry(root, Scene::ActiveCategory);
    // A startscene from GameConfig.xml wins. The chosen list entry supplies the start scene only
    // when none was given and the category has scenes.
    if (!StartingScene[0] && SceneInfo::CategoryHasEntries(Scene::ActiveCategory)) {
        Scene::SetInfoFromCurrentID();
        std::string filename = SceneInfo::GetFilename(Scene::ActiveCategory, Scene::CurrentSceneInList);
        StringUtils::Copy(StartingScene, filename.c_str(), sizeof StartingScene);
    }

    Log::Print(LOG_VERBOSE, "Loaded scene list (%d categories, %d scenes)", (int)SceneInfo::Categories.size(),
               SceneInfo::NumTotalScenes);
    XMLParser::Free(list);
}

// GameConfig.xml gives the game's defaults; config.ini overrides them, and
// keys it lacks are filled in (in memory) with the values in force.
void Application::LoadAudioSettings() {
    static const char* const keys[] = {"masterVolume", "musicVolume", "soundVolume"};
    int* volumes[] = {&MasterVolume, &MusicVolume, &SoundVolume};
    for (int i = 0; i < 3; i++) {
        if (Settings->PropertyExists("audio", keys[i]))
            Settings->GetInteger("audio", keys[i], volumes[i]);
        else
            Settings->SetInteger("audio", keys[i], *volumes[i]);
    }
    // The setters clamp whatever the file held and pass it to the audio manager as a fraction: 75
    // becomes 0.75.
    SetMasterVolume(MasterVolume);
    SetMusicVolume(MusicVolume);
    SetSoundVolume(SoundVolume);
}

void Application::LoadKeyBinds() {
    XMLNode* keys = Child(ConfigRoot(), "keys");
    for (int slot = 0; slot < NUM_KEYBINDS; slot++) {
        char name[256] = "";
        // The GameConfig text is read first and config.ini's into the same buffer after it, so the
        // player's binding wins. A name that is still empty falls back to the slot's default key.
        ReadTextChild(keys, KeyBindNames[slot], name, sizeof name);
        Settings->GetString("keys", KeyBindNames[slot], name, sizeof name);
        SetKeyBind(slot, InputManager::ParseKeyName(name[0] ? name : KeyBindDefaults[slot]));
    }
}

void Application::DisposeGameConfig() {
    // Called once the loaders are done with the document; nulling GameConfig makes ConfigRoot
    // return null from then on.
    XMLParser::Free(GameConfig);
    GameConfig = nullptr;
}

// ---- setters ------------------------------------------------------------------

void Application::SetTargetFrameRate(int fps) {
    // Clamped to 1..240, so FrameTimeDesired stays finite and at least about 4.17 ms: 0 becomes 1
    // frame per second, or 1000 ms per frame.
    if (fps <= 0)
        fps = 1;
    else if (fps > 240)
        fps = 240;
    TargetFPS = fps;
    FrameTimeDesired = 1000.0 / fps;
}

void Application::SetMasterVolume(int volume) {
    MasterVolume = ClampVolume(volume);
    // The audio manager takes 0.0 to 1.0, so 100 becomes 1.0.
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
    SDL_SetWindowPosition(Window, (int)SDL_WINDOWPOS_CENTERED_DISPLAY(DefaultMonitor),
                          (int)SDL_WINDOWPOS_CENTERED_DISPLAY(DefaultMonitor));
    // Reads back the size the window actually got and sizes the renderer to that.
    SDL_GetWindowSize(Window, &width, &height);
    Graphics::Resize(width, height);
}

void Application::SetWindowFullscreen(bool fullscreen) {
    // Desktop fullscreen keeps the desktop's resolution; the renderer is resized to whatever size
    // results.
    SDL_SetWindowFullscreen(Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    int width, height;
    SDL_GetWindowSize(Window, &width, &height);
    Graphics::Resize(width, height);
}

bool Application::GetWindowFullscreen() {
    return (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Application::SetWindowBorderless(bool borderless) {
    // SDL takes "bordered", the opposite of this flag.
    SDL_SetWindowBordered(Window, borderless ? SDL_FALSE : SDL_TRUE);
}

bool Application::IsWindowResizeable() {
    // Every platform except Android and iOS counts as resizable.
    return !IsMobile();
}

int Application::GetKeyBind(int slot) {
    // An out-of-range slot reads as -1, the same value an unbound slot holds.
    return IsSlot(slot) ? s_Settings.KeyBinds[slot] : -1;
}

SDL_Keycode Application::GetKeyBindSDL(int slot) {
    return IsSlot(slot) ? s_Settings.KeyBindsSDL[slot] : 0;
}

void Application::SetKeyBind(int slot, int keyIndex) {
    // Scripts pass both unchecked; anything out of range is refused.
    if (!IsSlot(slot) || keyIndex < -1 || keyIndex >= NUM_KEYBOARD_KEYS)
        return;
    s_Settings.KeyBinds[slot] = keyIndex;
    // -1 unbinds the slot, and its keycode 0 is what HandleEvent refuses to match. Any other index
    // maps to a scancode, then to the keycode that key gives under the current keyboard layout.
    if (keyIndex == -1)
        s_Settings.KeyBindsSDL[slot] = 0;
    else
        s_Settings.KeyBindsSDL[slot] = SDL_GetKeyFromScancode((SDL_Scancode)InputManager::KeyToSDLScancode[keyIndex]);
}
