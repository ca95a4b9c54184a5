// The printer of script values: the one text form of every value, used by
// string conversion, concatenation, the stack dump and JSON output.
#ifndef QUERN_SCRIPT_VALUES_H
#define QUERN_SCRIPT_VALUES_H

#include "Prelude.h"

#include <string>

#include "script/PrintBuffer.h"
#include "script/Types.h"

class Values {
public:
    // Appends the value's text; a null buffer, or one without storage, prints
    // to standard output. The pretty form puts each element of arrays and
    // maps on a line of its own, indented by four spaces per level. An array
    // or map met again inside itself (directly or through others) prints as
    // "[...]" or "{...}" there.
    static void PrintValue(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint);
    static void PrintValue(PrintBuffer* buffer, VMValue value, bool prettyPrint);
    static void PrintValue(PrintBuffer* buffer, VMValue value);
    static void PrintValue(VMValue value);
    static void PrintObject(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint);

    // The short form of a value in reports that may meet values of any size
    // (the stack dump): its compact text when that takes at most max bytes;
    // else the first bytes of it, with its kind and size said apart, in
    // time and memory bounded by max however large or shared the value is.
    struct Summary {
        std::string Text;
        // Empty when Text is whole; else, e.g., "Array, 4096 elements".
        std::string Size;
    };
    static Summary Summarize(VMValue value, size_t max);
};

#endif
