/*
 * Number class natives: conversion of a number to decimal or hexadecimal text, and conversion
 * between integers and decimals, registered by script name in NumberNativeList.
 */
#include "Prelude.h"

#include "stdlib/NumberNatives.h"

#include <cstdio>

#include "script/ScriptManager.h"

namespace {

// Longer text is cut to this many characters.
enum { NumberTextMax = 15 };

}  // namespace

VMValue Number_ToString(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    // Any base other than 16 prints in decimal, and the base is read only when exactly two
    // arguments are given.
    int base = 10;
    if (argCount == 2)
        base = LOCAL::GetInteger(args, 1, threadID);

    // snprintf truncates to 15 characters: 1e10 as "%f" would be "10000000000.000000" and is cut
    // to "10000000000.000".
    char text[NumberTextMax + 1];
    VMValue value = args[0];
    if (IsIntegerLike(value)) {
        int32_t integer = AsIntegerLike(value);
        // The unsigned cast prints negatives as two's complement: ToString(-1, 16) gives
        // "0xFFFFFFFF", and ToString(255, 16) gives "0xFF".
        if (base == 16)
            snprintf(text, sizeof text, "0x%X", (uint32_t)integer);
        else
            snprintf(text, sizeof text, "%d", integer);
    }
    else if (IsDecimalLike(value)) {
        snprintf(text, sizeof text, "%f", (double)AsDecimalLike(value));
    }
    else {
        LOCAL::ReportType(args, 0, threadID, "Number");
        return NullVal();
    }
    return LOCAL::ReturnString(text);
}

VMValue Number_AsInteger(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    return IntegerVal(ScriptManager::DecimalToInteger(LOCAL::GetDecimal(args, 0, threadID)));
}

VMValue Number_AsDecimal(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    return DecimalVal(LOCAL::GetDecimal(args, 0, threadID));
}

NativeList NumberNativeList() {
    // The table is static because NativeList keeps only a pointer to it.
    static const NativeEntry natives[] = {
        {"ToString", Number_ToString},
        {"AsInteger", Number_AsInteger},
        {"AsDecimal", Number_AsDecimal},
    };
    return MakeNativeList(natives);
}
