/*
 * Reads JSON text in one pass into a flat array of tokens in text order, each with its type, byte
 * span and direct child count in Size. Position, nextToken, parent and openContainers are members,
 * so after JSON_ERROR_NOMEM the caller can grow the array and call Parse again, and it resumes at
 * the token that did not fit. A colon makes the key the parent of the value after it, so every key
 * with a value has Size 1. Parse returns the token count or a negative error.
 */
#include "Prelude.h"

#include "stdlib/JSONTokenizer.h"

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool EndsPrimitive(char c) {
    switch (c) {
    case '\t':
    case '\r':
    case '\n':
    case ' ':
    case ',':
    case ']':
    case '}':
    case ':':
        return true;
    default:
        return false;
    }
}

}  // namespace

int JSONTokenizer::Parse(const char* text, size_t length, JSONToken* tokens, unsigned capacity) {
    // A NUL byte ends the text as well as length does.
    for (; position < length && text[position] != '\0'; position++) {
        int result = 0;
        switch (text[position]) {
        case '{':
        case '[':
            result = OpenContainer(text, tokens, capacity);
            break;
        case '}':
        case ']':
            result = CloseContainer(text, tokens);
            break;
        case '"':
            result = ParseString(text, length, tokens, capacity);
            break;
        case '\t':
        case '\r':
        case '\n':
        case ' ':
            break;
        case ':':
            // In {"a":1} the colon makes key token 1 the parent, so the primitive raises
            // tokens[1].Size to 1 and leaves the object's Size at 1.
            parent = (int)nextToken - 1;
            break;
        case ',':
            // After a key's value, the comma moves the parent back to the enclosing container;
            // inside an array the parent already is the container.
            if (parent != -1 && tokens[parent].Type != JSON_ARRAY && tokens[parent].Type != JSON_OBJECT)
                parent = InnermostOpenContainer();
            break;
        default:
            result = ParsePrimitive(text, length, tokens, capacity);
            break;
        }
        if (result < 0)
            return result;
    }
    // Text that ends with a container still open is reported as partial.
    if (!openContainers.empty())
        return JSON_ERROR_PART;
    return (int)nextToken;
}

JSONToken* JSONTokenizer::TakeToken(JSONToken* tokens, unsigned capacity) {
    // nextToken is not advanced on failure, so a retry with a larger array fills the same slot.
    if (nextToken >= capacity)
        return nullptr;
    JSONToken* token = &tokens[nextToken++];
    token->Type = JSON_UNDEFINED;
    token->Start = token->End = -1;
    token->Size = 0;
    return token;
}

void JSONTokenizer::CountChild(JSONToken* tokens) {
    // Top-level values have parent -1 and are counted nowhere.
    if (parent != -1)
        tokens[parent].Size++;
}

int JSONTokenizer::InnermostOpenContainer() const {
    return openContainers.empty() ? -1 : openContainers.back();
}

// The position stays on the bracket when no token is free.
int JSONTokenizer::OpenContainer(const char* text, JSONToken* tokens, unsigned capacity) {
    JSONToken* token = TakeToken(tokens, capacity);
    if (!token)
        return JSON_ERROR_NOMEM;
    // Counted before parent moves to the new token, so the container is a child of its enclosing
    // parent.
    CountChild(tokens);
    token->Type = text[position] == '{' ? JSON_OBJECT : JSON_ARRAY;
    token->Start = (int32_t)position;
    parent = (int)nextToken - 1;
    openContainers.push_back(parent);
    return 0;
}

int JSONTokenizer::CloseContainer(const char* text, JSONToken* tokens) {
    uint32_t type = text[position] == '}' ? JSON_OBJECT : JSON_ARRAY;
    int open = InnermostOpenContainer();
    // A stray close or a mismatched one, such as "[}", is invalid.
    if (open == -1 || tokens[open].Type != type)
        return JSON_ERROR_INVAL;
    // End is one past the bracket, which JSONReader's Start >= End test relies on.
    tokens[open].End = (int32_t)position + 1;
    openContainers.pop_back();
    // The parent becomes the enclosing container, not the key, so a later comma leaves it
    // unchanged.
    parent = InnermostOpenContainer();
    return 0;
}

// Leaves the position on the closing quote.
int JSONTokenizer::ParseString(const char* text, size_t length, JSONToken* tokens, unsigned capacity) {
    unsigned start = position;
    for (position++; position < length && text[position] != '\0'; position++) {
        char c = text[position];
        if (c == '"') {
            JSONToken* token = TakeToken(tokens, capacity);
            if (!token) {
                position = start;
                return JSON_ERROR_NOMEM;
            }
            token->Type = JSON_STRING;
            // The span excludes the quotes and keeps escapes raw, for ConvertString to decode.
            token->Start = (int32_t)start + 1;
            token->End = (int32_t)position;
            CountChild(tokens);
            return 0;
        }
        // A backslash on the last byte is passed over, and the loop then ends as partial.
        if (c != '\\' || position + 1 >= length)
            continue;
        position++;
        switch (text[position]) {
        case '"':
        case '/':
        case '\\':
        case 'b':
        case 'f':
        case 'r':
        case 'n':
        case 't':
            break;
        case 'u':
            position++;
            for (int i = 0; i < 4 && position < length && text[position] != '\0'; i++, position++) {
                if (!IsHexDigit(text[position])) {
                    position = start;
                    return JSON_ERROR_INVAL;
                }
            }
            // Step back so the loop's increment lands just past the fourth digit.
            position--;
            break;
        default:
            position = start;
            return JSON_ERROR_INVAL;
        }
    }
    position = start;
    return JSON_ERROR_PART;
}

// Leaves the position on the primitive's last byte.
int JSONTokenizer::ParsePrimitive(const char* text, size_t length, JSONToken* tokens, unsigned capacity) {
    unsigned start = position;
    for (; position < length && text[position] != '\0'; position++) {
        if (EndsPrimitive(text[position]))
            break;
        uint8_t byte = (uint8_t)text[position];
        // Control bytes and bytes outside ASCII are invalid in a primitive.
        if (byte < 32 || byte >= 127) {
            position = start;
            return JSON_ERROR_INVAL;
        }
    }
    JSONToken* token = TakeToken(tokens, capacity);
    if (!token) {
        position = start;
        return JSON_ERROR_NOMEM;
    }
    token->Type = JSON_PRIMITIVE;
    token->Start = (int32_t)start;
    token->End = (int32_t)position;
    CountChild(tokens);
    // Step back so Parse's increment lands on the delimiter that ended the primitive, which Parse
    // then handles.
    position--;
    return 0;
}
