/*
 * Registers the constants and engine-variable links that scripts see as globals, one Link function
 * per script area. Constants sit in name and value tables grouped by meaning; LinkGroup walks a
 * table in order and registers each entry through ScriptManager::GlobalConstInteger. LinkGlobals
 * also links camera, scene and audio variables by address and adds the math and count constants.
 * The Link functions share no state here; each only registers names.
 */
#include "Prelude.h"

#include "stdlib/ScriptConstants.h"

#include <cstddef>

#include "media/AudioManager.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"

namespace {

// One script constant: a name and its integer value, registered by LinkGroup.
struct IntegerConstant {
    const char* Name;
    int Value;
};

// Within a group the order is the registration order.
const IntegerConstant KeyBinds[] = {
    {"KeyBind_Fullscreen", 0}, {"KeyBind_DevRestartApp", 1}, {"KeyBind_DevRestartScene", 2},
    {"KeyBind_DevRecompile", 3}, {"KeyBind_DevPerfSnapshot", 4}, {"KeyBind_DevLayerInfo", 5},
    {"KeyBind_DevFastForward", 6}, {"KeyBind_DevFrameStepper", 7}, {"KeyBind_DevStepFrame", 8},
    {"KeyBind_DevTileCol", 9}, {"KeyBind_DevObjectRegions", 10}, {"KeyBind_DevQuit", 11},
};

// Each count is one past the highest value: 23 buttons run from Button_A (0) to Button_MISC1 (22),
// and 6 axes from Axis_LEFTX (0) to Axis_TRIGGERRIGHT (5).
const IntegerConstant ControllerCounts[] = {
    {"NUM_CONTROLLER_BUTTONS", 23}, {"NUM_CONTROLLER_AXES", 6},
};

const IntegerConstant ControllerButtons[] = {
    {"Button_A", 0}, {"Button_B", 1}, {"Button_X", 2}, {"Button_Y", 3}, {"Button_BACK", 4},
    {"Button_GUIDE", 5}, {"Button_START", 6}, {"Button_LEFTSTICK", 7}, {"Button_RIGHTSTICK", 8},
    {"Button_LEFTSHOULDER", 9}, {"Button_RIGHTSHOULDER", 10}, {"Button_DPAD_UP", 11},
    {"Button_DPAD_DOWN", 12}, {"Button_DPAD_LEFT", 13}, {"Button_DPAD_RIGHT", 14}, {"Button_SHARE", 15},
    {"Button_MICROPHONE", 16}, {"Button_TOUCHPAD", 17}, {"Button_PADDLE1", 18}, {"Button_PADDLE2", 19},
    {"Button_PADDLE3", 20}, {"Button_PADDLE4", 21}, {"Button_MISC1", 22},
};

const IntegerConstant ControllerAxes[] = {
    {"Axis_LEFTX", 0}, {"Axis_LEFTY", 1}, {"Axis_RIGHTX", 2}, {"Axis_RIGHTY", 3}, {"Axis_TRIGGERLEFT", 4},
    {"Axis_TRIGGERRIGHT", 5},
};

// Axis_Unknown is 0 though listed last; the named types run 1 to 14 in table order.
const IntegerConstant ControllerTypes[] = {
    {"Axis_Xbox360", 1}, {"Axis_XboxOne", 2}, {"Axis_XboxSeriesXS", 3}, {"Axis_XboxElite", 4},
    {"Axis_PS3", 5}, {"Axis_PS4", 6}, {"Axis_PS5", 7}, {"Axis_SwitchJoyConPair", 8},
    {"Axis_SwitchJoyConLeft", 9}, {"Axis_SwitchJoyConRight", 10}, {"Axis_SwitchPro", 11}, {"Axis_Stadia", 12},
    {"Axis_AmazonLuna", 13}, {"Axis_NvidiaShield", 14}, {"Axis_Unknown", 0},
};

// Sunday is 0, so Saturday is 6.
const IntegerConstant Weekdays[] = {
    {"Weekday_SUNDAY", 0}, {"Weekday_MONDAY", 1}, {"Weekday_TUESDAY", 2}, {"Weekday_WEDNESDAY", 3},
    {"Weekday_THURSDAY", 4}, {"Weekday_FRIDAY", 5}, {"Weekday_SATURDAY", 6},
};

const IntegerConstant TimesOfDay[] = {
    {"TimeOfDay_MORNING", 0}, {"TimeOfDay_MIDDAY", 1}, {"TimeOfDay_EVENING", 2}, {"TimeOfDay_NIGHT", 3},
};

// Platform_Unknown takes 8, the value after the last named platform.
const IntegerConstant Platforms[] = {
    {"Platform_Windows", 0}, {"Platform_MacOS", 1}, {"Platform_Linux", 2}, {"Platform_Switch", 3},
    {"Platform_PlayStation", 4}, {"Platform_Xbox", 5}, {"Platform_Android", 6}, {"Platform_iOS", 7},
    {"Platform_Unknown", 8},
};

// The primitive sits in the low two bits (0 polygons, 1 lines, 2 points), lighting in bits 2 and
// 3, other flags above. Combined names are ORs: LINES_FLAT 5 is 1 | 4, LINES_SMOOTH 9 is 1 | 8,
// and POLYGONS_FLAT equals FLAT_LIGHTING because polygons are 0. PrimitiveMask 3, LightingMask 12
// and FillTypeMask 15 pick those bits, and FlagsMask -16 is every bit above them in two's
// complement.
const IntegerConstant DrawModes[] = {
    {"DrawMode_LINES", 1}, {"DrawMode_POLYGONS", 0}, {"DrawMode_POINTS", 2}, {"DrawMode_FLAT_LIGHTING", 4},
    {"DrawMode_SMOOTH_LIGHTING", 8}, {"DrawMode_TEXTURED", 16}, {"DrawMode_AFFINE", 32},
    {"DrawMode_DEPTH_TEST", 64}, {"DrawMode_FOG", 128}, {"DrawMode_ORTHOGRAPHIC", 256},
    {"DrawMode_LINES_FLAT", 5}, {"DrawMode_LINES_SMOOTH", 9}, {"DrawMode_POLYGONS_FLAT", 4},
    {"DrawMode_POLYGONS_SMOOTH", 8}, {"DrawMode_PrimitiveMask", 3}, {"DrawMode_LightingMask", 12},
    {"DrawMode_FillTypeMask", 15}, {"DrawMode_FlagsMask", -16},
};

// Table position does not give the value: SUBTRACT is 3 and MAX is 2.
const IntegerConstant BlendModes[] = {
    {"BlendMode_NORMAL", 0}, {"BlendMode_ADD", 1}, {"BlendMode_SUBTRACT", 3}, {"BlendMode_MAX", 2},
    {"BlendMode_MATCH_EQUAL", 4}, {"BlendMode_MATCH_NOT_EQUAL", 5},
};

const IntegerConstant TintModes[] = {
    {"TintMode_SRC_NORMAL", 0}, {"TintMode_DST_NORMAL", 1}, {"TintMode_SRC_BLEND", 2},
    {"TintMode_DST_BLEND", 3},
};

const IntegerConstant Filters[] = {
    {"Filter_NONE", 0}, {"Filter_BLACK_AND_WHITE", 1}, {"Filter_INVERT", 2},
};

const IntegerConstant StencilTests[] = {
    {"StencilTest_Never", 0}, {"StencilTest_Always", 1}, {"StencilTest_Equal", 2},
    {"StencilTest_NotEqual", 3}, {"StencilTest_Less", 4}, {"StencilTest_Greater", 5},
    {"StencilTest_LEqual", 6}, {"StencilTest_GEqual", 7},
};

const IntegerConstant StencilOperations[] = {
    {"StencilOp_Keep", 0}, {"StencilOp_Zero", 1}, {"StencilOp_Incr", 2}, {"StencilOp_Decr", 3},
    {"StencilOp_Invert", 4}, {"StencilOp_Replace", 5}, {"StencilOp_IncrWrap", 6}, {"StencilOp_DecrWrap", 7},
};

const IntegerConstant BlendFactors[] = {
    {"BlendFactor_ZERO", 0}, {"BlendFactor_ONE", 1}, {"BlendFactor_SRC_COLOR", 2},
    {"BlendFactor_INV_SRC_COLOR", 3}, {"BlendFactor_SRC_ALPHA", 4}, {"BlendFactor_INV_SRC_ALPHA", 5},
    {"BlendFactor_DST_COLOR", 6}, {"BlendFactor_INV_DST_COLOR", 7}, {"BlendFactor_DST_ALPHA", 8},
    {"BlendFactor_INV_DST_ALPHA", 9},
};

const IntegerConstant GeoBooleanOps[] = {
    {"GeoBooleanOp_Intersection", 0}, {"GeoBooleanOp_Union", 1}, {"GeoBooleanOp_Difference", 2},
    {"GeoBooleanOp_ExclusiveOr", 3},
};

const IntegerConstant GeoFillRules[] = {
    {"GeoFillRule_EvenOdd", 0}, {"GeoFillRule_NonZero", 1}, {"GeoFillRule_Positive", 2},
    {"GeoFillRule_Negative", 3},
};

// Each NUM_ entry counts the kinds before it: 2 device types, 3 bind types.
const IntegerConstant InputDevices[] = {
    {"InputDevice_Keyboard", 0}, {"InputDevice_Controller", 1}, {"NUM_INPUT_DEVICE_TYPES", 2},
};

const IntegerConstant InputBindTypes[] = {
    {"InputBind_Keyboard", 0}, {"InputBind_ControllerButton", 1}, {"InputBind_ControllerAxis", 2},
    {"NUM_INPUT_BIND_TYPES", 3},
};

const IntegerConstant Persistences[] = {
    {"Persistence_NONE", 0}, {"Persistence_SCENE", 1}, {"Persistence_GAME", 2},
};

// The unload scopes passed as the last argument of the Resources loaders.
const IntegerConstant UnloadScopes[] = {
    {"SCOPE_SCENE", 0}, {"SCOPE_GAME", 1},
};

// The values Scene.SetLayerDrawBehavior stores in a layer's DrawBehavior.
const IntegerConstant DrawBehaviors[] = {
    {"DrawBehavior_HorizontalParallax", 0}, {"DrawBehavior_VerticalParallax", 1},
    {"DrawBehavior_CustomTileScanLines", 2},
};

const IntegerConstant FaceCullModes[] = {
    {"FaceCull_None", 0}, {"FaceCull_Back", 1}, {"FaceCull_Front", 2},
};

const IntegerConstant FogEquations[] = {
    {"FogEquation_Linear", 0}, {"FogEquation_Exp", 1},
};

const IntegerConstant FileStreamAccesses[] = {
    {"FileStream_READ_ACCESS", 0}, {"FileStream_WRITE_ACCESS", 1}, {"FileStream_APPEND_ACCESS", 2},
};

const IntegerConstant SensorDirections[] = {
    {"SensorDirection_Down", 0}, {"SensorDirection_Right", 1}, {"SensorDirection_Up", 2},
    {"SensorDirection_Left", 3},
};

// This group and the ones down to HitboxSides are registered by LinkGlobals rather than by an area
// function.
const IntegerConstant TileCollisionModes[] = {
    {"TILECOLLISION_NONE", 0}, {"TILECOLLISION_DOWN", 1}, {"TILECOLLISION_UP", 2},
};

const IntegerConstant CollisionSides[] = {
    {"C_NONE", 0}, {"C_TOP", 1}, {"C_LEFT", 2}, {"C_RIGHT", 3}, {"C_BOTTOM", 4},
};

// Bit flags: FLIP_XY 3 is FLIP_X 1 | FLIP_Y 2.
const IntegerConstant FlipFlags[] = {
    {"FLIP_NONE", 0}, {"FLIP_X", 1}, {"FLIP_Y", 2}, {"FLIP_XY", 3},
};

const IntegerConstant CollisionModes[] = {
    {"CMODE_FLOOR", 0}, {"CMODE_LWALL", 1}, {"CMODE_ROOF", 2}, {"CMODE_RWALL", 3},
};

const IntegerConstant Activities[] = {
    {"ACTIVE_NEVER", 0}, {"ACTIVE_ALWAYS", 1}, {"ACTIVE_NORMAL", 2}, {"ACTIVE_PAUSED", 3},
    {"ACTIVE_BOUNDS", 4}, {"ACTIVE_XBOUNDS", 5}, {"ACTIVE_YBOUNDS", 6}, {"ACTIVE_RBOUNDS", 7},
};

const IntegerConstant HitboxSides[] = {
    {"HitboxSide_LEFT", 0}, {"HitboxSide_TOP", 1}, {"HitboxSide_RIGHT", 2}, {"HitboxSide_BOTTOM", 3},
};

// Powers of two that combine by OR; the general SHIFT, CTRL and ALT bits (1, 2, 4) are separate
// from the left and right ones.
const IntegerConstant KeyModifiers[] = {
    {"KeyMod_SHIFT", 1}, {"KeyMod_CTRL", 2}, {"KeyMod_ALT", 4}, {"KeyMod_LSHIFT", 8}, {"KeyMod_RSHIFT", 16},
    {"KeyMod_LCTRL", 32}, {"KeyMod_RCTRL", 64}, {"KeyMod_LALT", 128}, {"KeyMod_RALT", 256},
    {"KeyMod_NUMLOCK", 512}, {"KeyMod_CAPSLOCK", 1024},
};

// Key_UNKNOWN is -1, outside the 0..102 range the other keys fill without gaps.
const IntegerConstant Keys[] = {
    {"Key_UNKNOWN", -1}, {"Key_A", 0}, {"Key_B", 1}, {"Key_C", 2}, {"Key_D", 3}, {"Key_E", 4}, {"Key_F", 5},
    {"Key_G", 6}, {"Key_H", 7}, {"Key_I", 8}, {"Key_J", 9}, {"Key_K", 10}, {"Key_L", 11}, {"Key_M", 12},
    {"Key_N", 13}, {"Key_O", 14}, {"Key_P", 15}, {"Key_Q", 16}, {"Key_R", 17}, {"Key_S", 18}, {"Key_T", 19},
    {"Key_U", 20}, {"Key_V", 21}, {"Key_W", 22}, {"Key_X", 23}, {"Key_Y", 24}, {"Key_Z", 25}, {"Key_1", 26},
    {"Key_2", 27}, {"Key_3", 28}, {"Key_4", 29}, {"Key_5", 30}, {"Key_6", 31}, {"Key_7", 32}, {"Key_8", 33},
    {"Key_9", 34}, {"Key_0", 35}, {"Key_RETURN", 36}, {"Key_ESCAPE", 37}, {"Key_BACKSPACE", 38},
    {"Key_TAB", 39}, {"Key_SPACE", 40}, {"Key_MINUS", 41}, {"Key_EQUALS", 42}, {"Key_LEFTBRACKET", 43},
    {"Key_RIGHTBRACKET", 44}, {"Key_BACKSLASH", 45}, {"Key_SEMICOLON", 46}, {"Key_APOSTROPHE", 47},
    {"Key_GRAVE", 48}, {"Key_COMMA", 49}, {"Key_PERIOD", 50}, {"Key_SLASH", 51}, {"Key_CAPSLOCK", 52},
    {"Key_F1", 53}, {"Key_F2", 54}, {"Key_F3", 55}, {"Key_F4", 56}, {"Key_F5", 57}, {"Key_F6", 58},
    {"Key_F7", 59}, {"Key_F8", 60}, {"Key_F9", 61}, {"Key_F10", 62}, {"Key_F11", 63}, {"Key_F12", 64},
    {"Key_PRINTSCREEN", 65}, {"Key_SCROLLLOCK", 66}, {"Key_PAUSE", 67}, {"Key_INSERT", 68}, {"Key_HOME", 69},
    {"Key_PAGEUP", 70}, {"Key_DELETE", 71}, {"Key_END", 72}, {"Key_PAGEDOWN", 73}, {"Key_RIGHT", 74},
    {"Key_LEFT", 75}, {"Key_DOWN", 76}, {"Key_UP", 77}, {"Key_NUMLOCKCLEAR", 78}, {"Key_KP_DIVIDE", 79},
    {"Key_KP_MULTIPLY", 80}, {"Key_KP_MINUS", 81}, {"Key_KP_PLUS", 82}, {"Key_KP_ENTER", 83},
    {"Key_KP_1", 84}, {"Key_KP_2", 85}, {"Key_KP_3", 86}, {"Key_KP_4", 87}, {"Key_KP_5", 88},
    {"Key_KP_6", 89}, {"Key_KP_7", 90}, {"Key_KP_8", 91}, {"Key_KP_9", 92}, {"Key_KP_0", 93},
    {"Key_KP_PERIOD", 94}, {"Key_LCTRL", 95}, {"Key_LSHIFT", 96}, {"Key_LALT", 97}, {"Key_LGUI", 98},
    {"Key_RCTRL", 99}, {"Key_RSHIFT", 100}, {"Key_RALT", 101}, {"Key_RGUI", 102},
};
// N is deduced from the array, so any table can be passed; entries are registered in table order.
template <size_t N>
void LinkGroup(const IntegerConstant (&group)[N]) {
    for (const IntegerConstant& constant : group)
        ScriptManager::GlobalConstInteger(nullptr, constant.Name, constant.Value);
}

}  // namespace

void ScriptConstants::LinkApplication() {
    LinkGroup(KeyBinds);
}

// The controller-type names share the "Axis_" prefix, and their values the
// axis numbers; scripts depend on both.
void ScriptConstants::LinkController() {
    LinkGroup(ControllerCounts);
    LinkGroup(ControllerButtons);
    LinkGroup(ControllerAxes);
    LinkGroup(ControllerTypes);
}

void ScriptConstants::LinkDate() {
    LinkGroup(Weekdays);
    LinkGroup(TimesOfDay);
}

void ScriptConstants::LinkDevice() {
    LinkGroup(Platforms);
}

void ScriptConstants::LinkDraw() {
    LinkGroup(DrawModes);
    LinkGroup(BlendModes);
    LinkGroup(TintModes);
    LinkGroup(Filters);
    LinkGroup(StencilTests);
    LinkGroup(StencilOperations);
    LinkGroup(BlendFactors);
}

void ScriptConstants::LinkGeometry() {
    LinkGroup(GeoBooleanOps);
    LinkGroup(GeoFillRules);
}

void ScriptConstants::LinkInput() {
    LinkGroup(InputDevices);
    LinkGroup(InputBindTypes);
}

void ScriptConstants::LinkInstance() {
    LinkGroup(Persistences);
}

void ScriptConstants::LinkResources() {
    LinkGroup(UnloadScopes);
}

// Only the draw behaviours belong to the scene area; the collision and activity groups go through
// LinkGlobals.
void ScriptConstants::LinkScene() {
    LinkGroup(DrawBehaviors);
}

void ScriptConstants::LinkScene3D() {
    LinkGroup(FaceCullModes);
    LinkGroup(FogEquations);
}

void ScriptConstants::LinkStream() {
    LinkGroup(FileStreamAccesses);
}

void ScriptConstants::LinkTileCollision() {
    LinkGroup(SensorDirections);
}

namespace {

// Scripts read and write these engine variables directly.
void LinkVariables() {
    // Passed by address, so scripts read and write the engine values themselves. CameraX and
    // CameraY always refer to view 0, whatever CurrentView holds.
    ScriptManager::GlobalLinkDecimal(nullptr, "CameraX", &Scene::Views[0].X);
    ScriptManager::GlobalLinkDecimal(nullptr, "CameraY", &Scene::Views[0].Y);
    ScriptManager::GlobalLinkDecimal(nullptr, "LowPassFilter", &AudioManager::LowPassFilter);
    ScriptManager::GlobalLinkInteger(nullptr, "CurrentView", &Scene::ViewCurrent);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_Frame", &Scene::Frame);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_TimeEnabled", &Scene::TimeEnabled);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_TimeCounter", &Scene::TimeCounter);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_Minutes", &Scene::Minutes);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_Seconds", &Scene::Seconds);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_Milliseconds", &Scene::Milliseconds);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_Filter", &Scene::Filter);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_ListPos", &Scene::CurrentSceneInList);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_ActiveCategory", &Scene::ActiveCategory);
    ScriptManager::GlobalLinkInteger(nullptr, "Scene_DebugMode", &Scene::DebugMode);
}

}  // namespace

void ScriptConstants::LinkGlobals() {
    LinkGroup(TileCollisionModes);
    LinkGroup(CollisionSides);
    LinkGroup(FlipFlags);
    LinkGroup(CollisionModes);
    LinkGroup(Activities);
    LinkGroup(HitboxSides);
    LinkVariables();
    // MAX_SCENE_VIEWS and MAX_PALETTE_COUNT are registered as fixed values, not read from the
    // engine.
    ScriptManager::GlobalConstInteger(nullptr, "MAX_SCENE_VIEWS", 8);
    // Math_PI is π rounded to float; Math_PI_DOUBLE is 2π and Math_PI_HALF is π/2 at the same
    // precision.
    ScriptManager::GlobalConstDecimal(nullptr, "Math_PI", 3.14159274f);
    ScriptManager::GlobalConstDecimal(nullptr, "Math_PI_DOUBLE", 6.28318548f);
    ScriptManager::GlobalConstDecimal(nullptr, "Math_PI_HALF", 1.57079637f);
    // Not the reciprocal: scripts were written against this value.
    ScriptManager::GlobalConstDecimal(nullptr, "Math_R_PI", 3.14159274f);
    // One past Key_RGUI (102), the count of keys 0 to 102 in the Keys table.
    ScriptManager::GlobalConstInteger(nullptr, "NUM_KEYBOARD_KEYS", 103);
    ScriptManager::GlobalConstInteger(nullptr, "MAX_PALETTE_COUNT", 256);
    LinkGroup(KeyModifiers);
    LinkGroup(Keys);
}
