// The controls element of GameConfig.xml: players, actions and default binds.
//
//   <controls>
//     <action>jump</action>
//     <player id="1">
//       <default action="jump"><key modifiers="shift">Z</key><button>A</button></default>
//       <default action="left"><axis deadzone="0.2" digital_threshold="0.5">-LEFTX</axis></default>
//     </player>
//     <player id="2"><default copy="button" id="1"/></player>
//   </controls>
//
// The element is read from Host::GameConfig, the host's parsed
// GameConfig.xml.
#include "Prelude.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/Host.h"
#include "core/input/InputBind.h"
#include "core/input/InputManager.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/text/ConfigLog.h"
#include "core/text/XMLParser.h"

namespace {

const char* const ConfigFile = "GameConfig.xml";

// Player ids above this are ignored.
const int MaxConfiguredPlayers = 7;

// The most a player's part of the file may hold: each of its player,
// default and bind elements, and each bind a copy makes, takes one. A game
// binds a few keys, buttons and axes to each of a few dozen actions, a few
// hundred in all (the engine knows 103 keys, 23 buttons and 6 axes).
// Copies multiply, though: each player copying the one before it k times
// gives the seventh k^6 times the first one's binds, 10^11 from 20 KB of
// text; and a million empty player elements are work too. 4096 is far
// beyond any real game and keeps the binds of seven players, and their
// current copies, to a few megabytes.
const size_t MaxPlayerRoom = 4096;

// One player while the controls are read: the room left under the limit,
// and what keeps the reading linear in the file however the elements are
// repeated. During the reading a player's current binds are always clones
// of a leading part of its defaults, action by action, so bringing them
// level after an element only clones the defaults it added; and a copy
// walks an index of the source's current binds of the kind it copies, so
// each bind it visits is one it makes (or the walk ends for want of room).
class PlayerReading {
public:
    explicit PlayerReading(InputPlayer& target)
        : player(target), left(MaxPlayerRoom - std::min(target.CountDefaultBinds(), MaxPlayerRoom)) {
        for (unsigned action = 0; action < player.Binds.size(); action++)
            for (auto& bind : player.Binds[action].Binds)
                Index(action, bind.get());
    }

    // Takes room for one element or bind; false, once reported with the
    // element's line, when there is none.
    bool TakeRoom(XMLNode* element) {
        if (left > 0) {
            left--;
            return true;
        }
        if (!reported) {
            reported = true;
            ConfigLog::Print(LOG_ERROR, ConfigPlace::Of(ConfigFile, element),
                             "Player %d has more than %d binds and elements; the rest are left out!", player.ID + 1,
                             (int)MaxPlayerRoom);
        }
        return false;
    }

    // Adds the bind to the defaults of the action; destroys it when the
    // action does not exist.
    void AddDefault(unsigned action, InputBind* bind) {
        if (player.AddDefaultBind(action, bind) == -1) {
            delete bind;
            return;
        }
        grown.push_back(action);
    }

    // <default copy="button" id="1"/>: clones of the source's current binds
    // of that kind, action by action, in order.
    void CopyFrom(PlayerReading& source, int kind, XMLNode* element) {
        for (auto& action : source.current[kind]) {
            if (action.first >= player.DefaultBinds.size())
                return;
            for (InputBind* bind : action.second) {
                if (!TakeRoom(element))
                    return;
                AddDefault(action.first, bind->Clone());
            }
        }
    }

    // What InputPlayer::ResetBinds gives, in time for the defaults added
    // since the last call.
    void ResetBinds() {
        for (unsigned action : grown) {
            auto& binds = player.Binds[action].Binds;
            auto& defaults = player.DefaultBinds[action].Binds;
            for (size_t i = binds.size(); i < defaults.size(); i++) {
                binds.emplace_back(defaults[i]->Clone());
                Index(action, binds.back().get());
            }
        }
        grown.clear();
    }

private:
    InputPlayer& player;
    size_t left;
    bool reported = false;
    // Actions whose defaults grew since the last ResetBinds, repeats and all.
    std::vector<unsigned> grown;
    // The current binds of each kind, by action in order.
    std::map<unsigned, std::vector<InputBind*>> current[NUM_INPUT_BIND_TYPES];

    void Index(unsigned action, InputBind* bind) {
        if (bind->Type < NUM_INPUT_BIND_TYPES)
            current[bind->Type][action].push_back(bind);
    }
};

// Every player's reading; a copy names its source by player number.
using Readings = std::vector<PlayerReading>;

Readings ReadingsOfAllPlayers() {
    Readings readings;
    readings.reserve(InputManager::Players.size());
    for (InputPlayer& player : InputManager::Players)
        readings.emplace_back(player);
    return readings;
}

// The document's first element, whatever its name.
XMLNode* FirstElement(XMLNode* document) {
    if (!document)
        return nullptr;
    for (XMLNode* child : document->Children) {
        if (child->Name.Type == XML_TOKEN_ELEMENT)
            return child;
    }
    return nullptr;
}

bool IsElement(XMLNode* node, const char* name) {
    return node->Name.Type == XML_TOKEN_ELEMENT && XMLParser::MatchToken(node->Name, name);
}

// An element's text is that of its first child; empty without children.
std::string ElementText(XMLNode* element) {
    if (element->Children.empty())
        return std::string();
    return XMLParser::TokenToStdString(element->Children[0]->Name);
}

std::string AttributeText(XMLNode* element, const char* name) {
    return XMLParser::TokenToStdString(XMLParser::GetAttribute(element, name));
}

bool ReadIntegerAttribute(XMLNode* element, const char* name, int* out) {
    return XMLParser::HasAttribute(element, name) && StringUtils::ToNumber(out, AttributeText(element, name));
}

void ReadDecimalAttribute(XMLNode* element, const char* name, double* out) {
    double value;
    if (XMLParser::HasAttribute(element, name) && StringUtils::ToDecimal(&value, AttributeText(element, name)))
        *out = value;
}

int CountPlayers(XMLNode* controls) {
    int count = 1;
    for (XMLNode* child : controls->Children) {
        int id;
        if (IsElement(child, "player") && ReadIntegerAttribute(child, "id", &id) && id > count &&
            id <= MaxConfiguredPlayers)
            count = id;
    }
    return count;
}

// The flags of the modifier words; an unknown word is named with the place.
uint16_t ReadModifiers(const std::string& text, const std::string& name, const ConfigPlace& place) {
    uint16_t flags = 0;
    // Every space ends a word, so doubled or leading spaces give empty words
    // (reported like any unknown word); the end of the text adds none.
    size_t start = 0;
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        size_t end = space == std::string::npos ? text.size() : space;
        std::string word = text.substr(start, end - start);
        start = end + 1;

        auto found = InputManager::KeymodStrToFlags.find(word);
        if (found != InputManager::KeymodStrToFlags.end())
            flags |= found->second;
        else
            ConfigLog::Print(LOG_ERROR, place, "Unknown key modifier \"%s\" for action \"%s\"!", word.c_str(),
                             name.c_str());
    }
    return flags;
}

InputBind* MakeKeyBind(XMLNode* element, const std::string& text, const std::string& name) {
    ConfigPlace place = ConfigPlace::Of(ConfigFile, element);
    int key = InputManager::ParseKeyName(text.c_str());
    if (key == -1) {
        ConfigLog::Print(LOG_ERROR, place, "Unknown key \"%s\" for action \"%s\"!", text.c_str(), name.c_str());
        return nullptr;
    }
    auto* bind = new KeyboardBind();
    bind->Key = key;
    if (XMLParser::HasAttribute(element, "modifiers"))
        bind->Modifiers = ReadModifiers(AttributeText(element, "modifiers"), name, place);
    return bind;
}

InputBind* MakeButtonBind(XMLNode* element, const std::string& text, const std::string& name) {
    int button = InputManager::ParseButtonName(text.c_str());
    if (button == -1) {
        ConfigLog::Print(LOG_ERROR, ConfigPlace::Of(ConfigFile, element),
                         "Unknown controller button \"%s\" for action \"%s\"!", text.c_str(), name.c_str());
        return nullptr;
    }
    auto* bind = new ControllerButtonBind();
    bind->Button = button;
    return bind;
}

// "LEFTX" and "+LEFTX" read the positive direction, "-LEFTX" the negative.
InputBind* MakeAxisBind(XMLNode* element, const std::string& text, const std::string& name) {
    bool hasSign = !text.empty() && (text[0] == '+' || text[0] == '-');
    int axis = InputManager::ParseAxisName(text.c_str() + (hasSign ? 1 : 0));
    if (axis == -1) {
        ConfigLog::Print(LOG_ERROR, ConfigPlace::Of(ConfigFile, element),
                         "Unknown controller axis \"%s\" for action \"%s\"!", text.c_str(), name.c_str());
        return nullptr;
    }
    auto* bind = new ControllerAxisBind();
    bind->Axis = axis;
    bind->AxisNegative = hasSign && text[0] == '-';
    ReadDecimalAttribute(element, "deadzone", &bind->AxisDeadzone);
    ReadDecimalAttribute(element, "digital_threshold", &bind->AxisDigitalThreshold);
    return bind;
}

int BindKindOf(const std::string& copy) {
    if (copy == "key")
        return InputBind_Keyboard;
    if (copy == "button")
        return InputBind_ControllerButton;
    if (copy == "axis")
        return InputBind_ControllerAxis;
    return -1;
}

// <default copy="button" id="1"/>: clones of another player's current binds.
void CopyPlayerBinds(PlayerReading& reading, Readings& readings, XMLNode* element) {
    int source;
    if (!XMLParser::HasAttribute(element, "copy") || !ReadIntegerAttribute(element, "id", &source) || source < 1 ||
        source > (int)readings.size())
        return;
    int kind = BindKindOf(AttributeText(element, "copy"));
    if (kind != -1)
        reading.CopyFrom(readings[(size_t)source - 1], kind, element);
}

bool IsBindElement(XMLNode* element) {
    return IsElement(element, "key") || IsElement(element, "button") || IsElement(element, "axis");
}

InputBind* MakeBind(XMLNode* element, const std::string& name) {
    if (IsElement(element, "key"))
        return MakeKeyBind(element, ElementText(element), name);
    if (IsElement(element, "button"))
        return MakeButtonBind(element, ElementText(element), name);
    return MakeAxisBind(element, ElementText(element), name);
}

void AddActionBinds(PlayerReading& reading, int action, const std::string& name, XMLNode* node) {
    for (XMLNode* child : node->Children) {
        if (!IsBindElement(child) || !reading.TakeRoom(child))
            continue;
        InputBind* bind = MakeBind(child, name);
        if (bind)
            reading.AddDefault((unsigned)action, bind);
    }
}

// The default elements of one player element.
void ApplyDefaults(PlayerReading& reading, Readings& readings, XMLNode* node) {
    for (XMLNode* child : node->Children) {
        if (!IsElement(child, "default") || !reading.TakeRoom(child))
            continue;
        if (!XMLParser::HasAttribute(child, "action")) {
            CopyPlayerBinds(reading, readings, child);
            continue;
        }
        int action = InputManager::GetActionID(AttributeText(child, "action").c_str());
        if (action != -1)
            AddActionBinds(reading, action, InputManager::Actions[(size_t)action].Name, child);
    }
}

}  // namespace

void InputManager::InitPlayerControls() {
    XMLNode* top = FirstElement(Host::GameConfig);
    XMLNode* controls = top ? XMLParser::SearchNode(top, "controls") : nullptr;
    if (!controls)
        return;
    if (controls->Children.empty()) {
        AddPlayer();
        return;
    }

    int count = CountPlayers(controls);
    for (int i = 0; i < count; i++)
        AddPlayer();

    for (XMLNode* child : controls->Children) {
        if (!IsElement(child, "action"))
            continue;
        std::string name = ElementText(child);
        if (!name.empty())
            RegisterAction(name.c_str());
    }

    // In document order, so a copy sees the players configured before it.
    // A player may have several elements; its room spans them all.
    Readings readings = ReadingsOfAllPlayers();
    for (XMLNode* child : controls->Children) {
        int id;
        if (!IsElement(child, "player") || !ReadIntegerAttribute(child, "id", &id) || id < 1 || id > count)
            continue;
        PlayerReading& reading = readings[(size_t)id - 1];
        if (!reading.TakeRoom(child))
            continue;
        SetPlayerControllerIndex((unsigned)id - 1, id - 1);
        ApplyDefaults(reading, readings, child);
        reading.ResetBinds();
    }
}

void InputManager::ParsePlayerControls(InputPlayer& player, XMLNode* node) {
    Readings readings = ReadingsOfAllPlayers();
    bool listed = player.ID >= 0 && (size_t)player.ID < Players.size() && &Players[(size_t)player.ID] == &player;
    PlayerReading own(player);
    ApplyDefaults(listed ? readings[(size_t)player.ID] : own, readings, node);
}

void InputManager::ParseDefaultInputBinds(InputPlayer& player, int action, std::string& name, XMLNode* node) {
    PlayerReading reading(player);
    AddActionBinds(reading, action, name, node);
}

uint16_t InputManager::ParseKeyModifiers(std::string& text, std::string& name) {
    return ReadModifiers(text, name, ConfigPlace{nullptr, 0});
}
