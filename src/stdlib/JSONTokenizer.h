// A small, non-validating JSON tokenizer: one pass over the text makes a
// flat array of tokens, each a span of the text with its kind and its number
// of direct children. Keys and values may be bare words, and a comma before
// a closing bracket is accepted.
//
// A call that runs out of tokens can be repeated with a larger array: the
// tokenizer keeps its position and the tokens made so far.
#ifndef QUERN_STDLIB_JSON_TOKENIZER_H
#define QUERN_STDLIB_JSON_TOKENIZER_H

#include "Prelude.h"

#include <cstddef>
#include <vector>

enum JSONTokenType : uint32_t {
    JSON_UNDEFINED = 0,
    JSON_OBJECT = 1,
    JSON_ARRAY = 2,
    JSON_STRING = 3,
    JSON_PRIMITIVE = 4,
};

struct JSONToken {
    uint32_t Type;
    // The first byte; a string starts after its opening quote. -1 while unset.
    int32_t Start;
    // Just past the last byte; a string ends at its closing quote. -1 while
    // a container is open.
    int32_t End;
    // Direct children: an object's keys, an array's elements, 1 for a key
    // followed by a value.
    int32_t Size;
};

enum {
    JSON_ERROR_NOMEM = -1,
    JSON_ERROR_INVAL = -2,
    JSON_ERROR_PART = -3,
};

class JSONTokenizer {
public:
    // Fills tokens (room for capacity) from text; the number of tokens, or
    // JSON_ERROR_NOMEM (call again with more room and the same tokens),
    // JSON_ERROR_INVAL for a bad byte or bracket, JSON_ERROR_PART for text
    // that ends inside a string or container.
    int Parse(const char* text, size_t length, JSONToken* tokens, unsigned capacity);

private:
    unsigned position = 0;
    unsigned nextToken = 0;
    int parent = -1;
    // The containers whose end is still unset, innermost last: they close in
    // the reverse order of opening, so finding the innermost one at a ','
    // or a closing bracket takes constant time whatever the text holds.
    std::vector<int> openContainers;

    JSONToken* TakeToken(JSONToken* tokens, unsigned capacity);
    int OpenContainer(const char* text, JSONToken* tokens, unsigned capacity);
    int CloseContainer(const char* text, JSONToken* tokens);
    int ParseString(const char* text, size_t length, JSONToken* tokens, unsigned capacity);
    int ParsePrimitive(const char* text, size_t length, JSONToken* tokens, unsigned capacity);
    void CountChild(JSONToken* tokens);
    // The innermost container still open, -1 for none.
    int InnermostOpenContainer() const;
};

#endif
