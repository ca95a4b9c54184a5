// The instruction set of the script virtual machine: 77 opcodes, each one
// byte followed by its little-endian operands, packed without alignment.
#ifndef QUERN_SCRIPT_OPCODES_H
#define QUERN_SCRIPT_OPCODES_H

#include "Prelude.h"

enum OpCode : uint8_t {
    OP_ERROR = 0,
    OP_CONSTANT,
    OP_DEFINE_GLOBAL,
    OP_GET_PROPERTY,
    OP_SET_PROPERTY,
    OP_GET_GLOBAL,
    OP_SET_GLOBAL,
    OP_GET_LOCAL,
    OP_SET_LOCAL,
    OP_PRINT_STACK,
    OP_INHERIT,
    OP_RETURN,
    OP_METHOD,
    OP_CLASS,
    OP_CALL,
    OP_SUPER,
    OP_INVOKE,
    OP_JUMP,
    OP_JUMP_IF_FALSE,
    OP_JUMP_BACK,
    OP_POP,
    OP_COPY,
    OP_ADD,
    OP_SUBTRACT,
    OP_MULTIPLY,
    OP_DIVIDE,
    OP_MODULO,
    OP_NEGATE,
    OP_INCREMENT,
    OP_DECREMENT,
    OP_BITSHIFT_LEFT,
    OP_BITSHIFT_RIGHT,
    OP_NULL,
    OP_TRUE,
    OP_FALSE,
    OP_BW_NOT,
    OP_BW_AND,
    OP_BW_OR,
    OP_BW_XOR,
    OP_LG_NOT,
    OP_LG_AND,
    OP_LG_OR,
    OP_EQUAL,
    OP_EQUAL_NOT,
    OP_GREATER,
    OP_GREATER_EQUAL,
    OP_LESS,
    OP_LESS_EQUAL,
    OP_PRINT,
    OP_ENUM_NEXT,
    OP_SAVE_VALUE,
    OP_LOAD_VALUE,
    OP_WITH,
    OP_GET_ELEMENT,
    OP_SET_ELEMENT,
    OP_NEW_ARRAY,
    OP_NEW_MAP,
    OP_SWITCH_TABLE,
    OP_FAILSAFE,
    OP_EVENT,
    OP_TYPEOF,
    OP_NEW,
    OP_IMPORT,
    OP_SWITCH,
    OP_POPN,
    OP_HAS_PROPERTY,
    OP_IMPORT_MODULE,
    OP_ADD_ENUM,
    OP_NEW_ENUM,
    OP_GET_SUPERCLASS,
    OP_GET_MODULE_LOCAL,
    OP_SET_MODULE_LOCAL,
    OP_DEFINE_MODULE_LOCAL,
    OP_USE_NAMESPACE,
    OP_DEFINE_CONSTANT,
    OP_INTEGER,
    OP_DECIMAL,
};
enum { OPCODE_COUNT = 77 };

// Modes of OP_WITH.
enum {
    WITH_MODE_START = 0,
    WITH_MODE_STEP = 1,
    WITH_MODE_END = 2,
    WITH_MODE_START_SLOT = 3,
};

// Marks the default entry of OP_SWITCH_TABLE.
enum { SWITCH_TABLE_DEFAULT = 255 };

// Entry kinds of OP_SWITCH.
enum {
    SWITCH_CASE_CONSTANT = 0,
    SWITCH_CASE_LOCAL = 1,
    SWITCH_CASE_GLOBAL = 2,
    SWITCH_CASE_DEFAULT = 3,
};

// Every opcode in number order, for tables built with an X macro.
#define QUERN_OPCODE_LIST(X) \
    X(OP_ERROR) \
    X(OP_CONSTANT) \
    X(OP_DEFINE_GLOBAL) \
    X(OP_GET_PROPERTY) \
    X(OP_SET_PROPERTY) \
    X(OP_GET_GLOBAL) \
    X(OP_SET_GLOBAL) \
    X(OP_GET_LOCAL) \
    X(OP_SET_LOCAL) \
    X(OP_PRINT_STACK) \
    X(OP_INHERIT) \
    X(OP_RETURN) \
    X(OP_METHOD) \
    X(OP_CLASS) \
    X(OP_CALL) \
    X(OP_SUPER) \
    X(OP_INVOKE) \
    X(OP_JUMP) \
    X(OP_JUMP_IF_FALSE) \
    X(OP_JUMP_BACK) \
    X(OP_POP) \
    X(OP_COPY) \
    X(OP_ADD) \
    X(OP_SUBTRACT) \
    X(OP_MULTIPLY) \
    X(OP_DIVIDE) \
    X(OP_MODULO) \
    X(OP_NEGATE) \
    X(OP_INCREMENT) \
    X(OP_DECREMENT) \
    X(OP_BITSHIFT_LEFT) \
    X(OP_BITSHIFT_RIGHT) \
    X(OP_NULL) \
    X(OP_TRUE) \
    X(OP_FALSE) \
    X(OP_BW_NOT) \
    X(OP_BW_AND) \
    X(OP_BW_OR) \
    X(OP_BW_XOR) \
    X(OP_LG_NOT) \
    X(OP_LG_AND) \
    X(OP_LG_OR) \
    X(OP_EQUAL) \
    X(OP_EQUAL_NOT) \
    X(OP_GREATER) \
    X(OP_GREATER_EQUAL) \
    X(OP_LESS) \
    X(OP_LESS_EQUAL) \
    X(OP_PRINT) \
    X(OP_ENUM_NEXT) \
    X(OP_SAVE_VALUE) \
    X(OP_LOAD_VALUE) \
    X(OP_WITH) \
    X(OP_GET_ELEMENT) \
    X(OP_SET_ELEMENT) \
    X(OP_NEW_ARRAY) \
    X(OP_NEW_MAP) \
    X(OP_SWITCH_TABLE) \
    X(OP_FAILSAFE) \
    X(OP_EVENT) \
    X(OP_TYPEOF) \
    X(OP_NEW) \
    X(OP_IMPORT) \
    X(OP_SWITCH) \
    X(OP_POPN) \
    X(OP_HAS_PROPERTY) \
    X(OP_IMPORT_MODULE) \
    X(OP_ADD_ENUM) \
    X(OP_NEW_ENUM) \
    X(OP_GET_SUPERCLASS) \
    X(OP_GET_MODULE_LOCAL) \
    X(OP_SET_MODULE_LOCAL) \
    X(OP_DEFINE_MODULE_LOCAL) \
    X(OP_USE_NAMESPACE) \
    X(OP_DEFINE_CONSTANT) \
    X(OP_INTEGER) \
    X(OP_DECIMAL)

extern const char* opcodeNames[OPCODE_COUNT];

// The whole instruction's length, operands included; 1 for a byte that is no
// opcode. Reads operand bytes only for OP_WITH, OP_SWITCH_TABLE and OP_SWITCH.
int GetInstructionSize(const uint8_t* code);

// The same for untrusted code: -1 when the instruction does not fit in the
// bytes that remain.
int GetInstructionSizeBounded(const uint8_t* code, int32_t remaining);

#endif
