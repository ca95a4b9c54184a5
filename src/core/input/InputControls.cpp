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

#include "core/Host.h"
#include "core/input/InputBind.h"
#include "core/input/InputManager.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/text/XMLParser.h"

namespace {

// Player ids above this are ignored.
const int MaxConfiguredPlayers = 7;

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
void CopyPlayerBinds(InputPlayer& player, XMLNode* element) {
    int source;
    if (!XMLParser::HasAttribute(element, "copy") || !ReadIntegerAttribute(element, "id", &source) ||
        source < 1 || source > InputManager::GetPlayerCount())
        return;
    int kind = BindKindOf(AttributeText(element, "copy"));
    if (kind != -1)
        player.CopyDefaultBinds(InputManager::Players[source - 1], kind);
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
    for (XMLNode* child : controls->Children) {
        int id;
        if (!IsElement(child, "player") || !ReadIntegerAttribute(child, "id", &id) || id < 1 || id > count)
            continue;
        InputPlayer& player = Players[id - 1];
        SetPlayerControllerIndex(id - 1, id - 1);
        ParsePlayerControls(player, child);
        player.ResetBinds();
    }
}

void InputManager::ParsePlayerControls(InputPlayer& player, XMLNode* node) {
    for (XMLNode* child : node->Children) {
        if (!IsElement(child, "default"))
            continue;
        if (!XMLParser::HasAttribute(child, "action")) {
            CopyPlayerBinds(player, child);
            continue;
        }
        int action = GetActionID(AttributeText(child, "action").c_str());
        if (action != -1) {
            std::string name = Actions[action].Name;
            ParseDefaultInputBinds(player, action, name, child);
        }
    }
}

void InputManager::ParseDefaultInputBinds(InputPlayer& player, int action, std::string& name, XMLNode* node) {
    for (XMLNode* child : node->Children) {
        InputBind* bind = nullptr;
        if (IsElement(child, "key"))
            bind = MakeKeyBind(child, ElementText(child), name);
        else if (IsElement(child, "button"))
            bind = MakeButtonBind(ElementText(child), name);
        else if (IsElement(child, "axis"))
            bind = MakeAxisBind(child, ElementText(child), name);
        if (bind && player.AddDefaultBind((unsigned)action, bind) == -1)
            delete bind;
    }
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
