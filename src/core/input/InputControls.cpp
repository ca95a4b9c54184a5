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
#include <vector>

#include "core/Host.h"
#include "core/input/InputBind.h"
#include "core/input/InputManager.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/text/XMLParser.h"

namespace {

// Player ids above this are ignored.
const int MaxConfiguredPlayers = 7;

// The most default binds the file gives one player, over all its actions.
// A game binds a few keys, buttons and axes to each of a few dozen
// actions, a few hundred binds in all (the engine knows 103 keys, 23
// buttons and 6 axes). Copies multiply, though: each player copying the
// one before it k times gives the seventh k^6 times the first one's binds,
// 10^11 from 20 KB of text. 4096 is far beyond any real game and keeps the
// binds of seven players, and their current copies, to a few megabytes.
const size_t MaxBindsPerPlayer = 4096;

// What is left of one player's binds under the limit while the controls
// are read; binds past it are left out, with one error for the player.
class BindRoom {
public:
    explicit BindRoom(const InputPlayer& player)
        : playerID(player.ID), left(MaxBindsPerPlayer - std::min(player.CountDefaultBinds(), MaxBindsPerPlayer)) {}

    // Takes room for one bind; false, once reported, when there is none.
    bool TakeOne() {
        if (left > 0) {
            left--;
            return true;
        }
        ReportFull();
        return false;
    }
    size_t* Left() { return &left; }
    void ReportFull() {
        if (reported)
            return;
        reported = true;
        Log::Print(LOG_ERROR, "Player %d of \"GameConfig.xml\" has more than %d binds; the rest are left out!",
                   playerID + 1, (int)MaxBindsPerPlayer);
    }

private:
    int playerID;
    size_t left;
    bool reported = false;
};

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

InputBind* MakeKeyBind(XMLNode* element, const std::string& text, std::string& name) {
    int key = InputManager::ParseKeyName(text.c_str());
    if (key == -1) {
        Log::Print(LOG_ERROR, "Unknown key \"%s\" for action \"%s\"!", text.c_str(), name.c_str());
        return nullptr;
    }
    auto* bind = new KeyboardBind();
    bind->Key = key;
    if (XMLParser::HasAttribute(element, "modifiers")) {
        std::string modifiers = AttributeText(element, "modifiers");
        bind->Modifiers = InputManager::ParseKeyModifiers(modifiers, name);
    }
    return bind;
}

InputBind* MakeButtonBind(const std::string& text, std::string& name) {
    int button = InputManager::ParseButtonName(text.c_str());
    if (button == -1) {
        Log::Print(LOG_ERROR, "Unknown controller button \"%s\" for action \"%s\"!", text.c_str(), name.c_str());
        return nullptr;
    }
    auto* bind = new ControllerButtonBind();
    bind->Button = button;
    return bind;
}

// "LEFTX" and "+LEFTX" read the positive direction, "-LEFTX" the negative.
InputBind* MakeAxisBind(XMLNode* element, const std::string& text, std::string& name) {
    bool hasSign = !text.empty() && (text[0] == '+' || text[0] == '-');
    int axis = InputManager::ParseAxisName(text.c_str() + (hasSign ? 1 : 0));
    if (axis == -1) {
        Log::Print(LOG_ERROR, "Unknown controller axis \"%s\" for action \"%s\"!", text.c_str(), name.c_str());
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
void CopyPlayerBinds(InputPlayer& player, XMLNode* element, BindRoom& room) {
    int source;
    if (!XMLParser::HasAttribute(element, "copy") || !ReadIntegerAttribute(element, "id", &source) ||
        source < 1 || source > InputManager::GetPlayerCount())
        return;
    int kind = BindKindOf(AttributeText(element, "copy"));
    if (kind != -1 && !player.CopyDefaultBinds(InputManager::Players[source - 1], kind, room.Left()))
        room.ReportFull();
}

InputBind* MakeBind(XMLNode* element, std::string& name) {
    if (IsElement(element, "key"))
        return MakeKeyBind(element, ElementText(element), name);
    if (IsElement(element, "button"))
        return MakeButtonBind(ElementText(element), name);
    if (IsElement(element, "axis"))
        return MakeAxisBind(element, ElementText(element), name);
    return nullptr;
}

void AddActionBinds(InputPlayer& player, int action, std::string& name, XMLNode* node, BindRoom& room) {
    for (XMLNode* child : node->Children) {
        InputBind* bind = MakeBind(child, name);
        if (!bind)
            continue;
        if (!room.TakeOne() || player.AddDefaultBind((unsigned)action, bind) == -1)
            delete bind;
    }
}

// The default elements of one player element.
void ApplyDefaults(InputPlayer& player, XMLNode* node, BindRoom& room) {
    for (XMLNode* child : node->Children) {
        if (!IsElement(child, "default"))
            continue;
        if (!XMLParser::HasAttribute(child, "action")) {
            CopyPlayerBinds(player, child, room);
            continue;
        }
        int action = InputManager::GetActionID(AttributeText(child, "action").c_str());
        if (action != -1) {
            std::string name = InputManager::Actions[action].Name;
            AddActionBinds(player, action, name, child, room);
        }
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
    std::vector<BindRoom> rooms;
    for (InputPlayer& player : Players)
        rooms.emplace_back(player);
    for (XMLNode* child : controls->Children) {
        int id;
        if (!IsElement(child, "player") || !ReadIntegerAttribute(child, "id", &id) || id < 1 || id > count)
            continue;
        InputPlayer& player = Players[id - 1];
        SetPlayerControllerIndex(id - 1, id - 1);
        ApplyDefaults(player, child, rooms[id - 1]);
        player.ResetBinds();
    }
}

void InputManager::ParsePlayerControls(InputPlayer& player, XMLNode* node) {
    BindRoom room(player);
    ApplyDefaults(player, node, room);
}

void InputManager::ParseDefaultInputBinds(InputPlayer& player, int action, std::string& name, XMLNode* node) {
    BindRoom room(player);
    AddActionBinds(player, action, name, node, room);
}

uint16_t InputManager::ParseKeyModifiers(std::string& text, std::string& name) {
    uint16_t flags = 0;
    // Every space ends a word, so doubled or leading spaces give empty words
    // (reported like any unknown word); the end of the text adds none.
    size_t start = 0;
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        size_t end = space == std::string::npos ? text.size() : space;
        std::string word = text.substr(start, end - start);
        start = end + 1;

        auto found = KeymodStrToFlags.find(word);
        if (found != KeymodStrToFlags.end())
            flags |= found->second;
        else
            Log::Print(LOG_ERROR, "Unknown key modifier \"%s\" for action \"%s\"!", word.c_str(), name.c_str());
    }
    return flags;
}
