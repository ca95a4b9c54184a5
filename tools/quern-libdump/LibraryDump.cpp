// quern-libdump
//
// Links the script library as the engine does at start and writes what the
// script tables then hold, one tab-separated record a line, in registration
// order:
//
//   class     NAME  HASH                   a native class (RSDK.Math for a namespace member)
//   native    CLASS HASH COUNTS TYPES [TROUBLE]
//   constant  HASH  Integer|Decimal VALUE
//   variable  HASH  Integer|Decimal       a linked engine variable
//   namespace NAME  HASH
//   other     TABLE HASH TYPE             anything else, which no library should leave
//
// Names of natives, constants and variables are not kept by the tables, only
// their Murmur hashes (8 hex digits). COUNTS are the argument counts the
// native accepts, as ranges joined by commas ("2", "0-1", "2,4-" where "4-"
// means 4 and every count above it, "none"); TYPES lists NUMBER:TYPE pairs
// joined by commas ("-" for none), the types the native's argument getters
// want (see NativeProbe.h).
#include "Prelude.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Application.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/math/Math.h"
#include "NativeProbe.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/StandardLibrary.h"

namespace {

// The counts a native accepts as ranges: "2", "0-1", "2,4-" (4 and every
// count above it).
std::string JoinCounts(const NativeRules& rules) {
    std::string text;
    int count = 0, last = (int)rules.Accepts.size() - 1;
    while (count <= last) {
        if (!rules.Accepts[(size_t)count]) {
            count++;
            continue;
        }
        int end = count;
        while (end < last && rules.Accepts[(size_t)end + 1])
            end++;
        text += (text.empty() ? "" : ",") + std::to_string(count);
        if (end == last && rules.AcceptsTooMany)
            text += "-";
        else if (end > count)
            text += "-" + std::to_string(end);
        count = end + 1;
    }
    if (rules.AcceptsTooMany && !(last >= 0 && rules.Accepts[(size_t)last]))
        text += (text.empty() ? "" : ",") + std::to_string(TooManyArguments);
    return text.empty() ? "none" : text;
}

std::string JoinTypes(const NativeRules& rules) {
    std::string text;
    for (const auto& type : rules.Types)
        text += (text.empty() ? "" : ",") + std::to_string(type.first) + ":" + type.second;
    return text.empty() ? "-" : text;
}

void WriteNative(const std::string& className, uint32_t hash, const NativeRules& rules) {
    printf("native\t%s\t%08X\t%s\t%s", className.c_str(), hash, JoinCounts(rules).c_str(),
           JoinTypes(rules).c_str());
    if (!rules.Trouble.empty())
        printf("\t%s", rules.Trouble.c_str());
    printf("\n");
}

void WriteClass(const std::string& name, ObjClass* klass) {
    printf("class\t%s\t%08X\n", name.c_str(), klass->Hash);
    std::vector<uint32_t> hashes;
    std::vector<NativeFn> natives;
    klass->Methods->WithAll([&](uint32_t hash, VMValue value) {
        if (IsNative(value)) {
            hashes.push_back(hash);
            natives.push_back(((ObjNative*)AsObject(value))->Function);
        }
        else {
            printf("other\t%s\t%08X\t%s\n", name.c_str(), hash, GetValueTypeString(value));
        }
    });
    std::vector<NativeRules> rules = ProbeNatives(natives);
    for (size_t i = 0; i < natives.size(); i++)
        WriteNative(name, hashes[i], rules[i]);
}

void WriteNamespace(ObjNamespace* ns) {
    std::string prefix = std::string(ns->Name->Chars) + ".";
    printf("namespace\t%s\t%08X\n", ns->Name->Chars, ns->Hash);
    ns->Fields->WithAll([&](uint32_t hash, VMValue value) {
        if (IsClass(value))
            WriteClass(prefix + ((ObjClass*)AsObject(value))->Name->Chars, (ObjClass*)AsObject(value));
        else
            printf("other\t%s\t%08X\t%s\n", ns->Name->Chars, hash, GetValueTypeString(value));
    });
}

void WriteConstant(uint32_t hash, VMValue value) {
    if (IsClass(value))
        WriteClass(((ObjClass*)AsObject(value))->Name->Chars, (ObjClass*)AsObject(value));
    else if (IsObjectType(value, OBJ_NAMESPACE))
        WriteNamespace((ObjNamespace*)AsObject(value));
    else if (IsInteger(value))
        printf("constant\t%08X\tInteger\t%d\n", hash, AsInteger(value));
    else if (IsDecimal(value))
        printf("constant\t%08X\tDecimal\t%.9g\n", hash, (double)AsDecimal(value));
    else
        printf("other\tconstants\t%08X\t%s\n", hash, GetValueTypeString(value));
}

void WriteGlobal(uint32_t hash, VMValue value) {
    if (IsLinkedInteger(value))
        printf("variable\t%08X\tInteger\n", hash);
    else if (IsLinkedDecimal(value))
        printf("variable\t%08X\tDecimal\n", hash);
    else
        printf("other\tglobals\t%08X\t%s\n", hash, GetValueTypeString(value));
}

// What the runtime holds before the library is linked, left out of the dump.
struct Preset {
    std::set<uint32_t> Constants;
    std::set<uint32_t> Globals;
};

std::set<uint32_t> KeysOf(HashMap<VMValue>* table) {
    std::set<uint32_t> keys;
    table->WithAll([&](uint32_t hash, VMValue) { keys.insert(hash); });
    return keys;
}

// The part of the engine's start that natives given nulls may reach: the
// settings (in memory only), the clock, the math tables and the script
// runtime, with the log on standard output only and every script error
// "ignored", so that reports never wait on a dialog.
Preset StartRuntime() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Log::Initialized = true;
    Application::InitSettings("config.ini");
    Clock::Init();
    Math::Init();
    GarbageCollector::Init();
    ScriptManager::Init();
    VMThread::InstructionIgnoreMap[0] = true;
    return {KeysOf(ScriptManager::Constants), KeysOf(ScriptManager::Globals)};
}

// A fresh folder to work in: a native given nulls may still write a file.
std::string EnterScratchFolder() {
    char path[] = "/tmp/quern-libdump-XXXXXX";
    if (!mkdtemp(path) || chdir(path) != 0)
        return "";
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        fprintf(stderr, "usage: %s\n  writes the script library's tables to standard output\n", argv[0]);
        return 2;
    }
    std::string scratch = EnterScratchFolder();
    if (scratch.empty()) {
        fprintf(stderr, "quern-libdump: cannot make a scratch folder\n");
        return 1;
    }
    Preset preset = StartRuntime();
    StandardLibrary::Link();
    ScriptManager::Constants->WithAll([&](uint32_t hash, VMValue value) {
        if (!preset.Constants.count(hash))
            WriteConstant(hash, value);
    });
    ScriptManager::Globals->WithAll([&](uint32_t hash, VMValue value) {
        if (!preset.Globals.count(hash))
            WriteGlobal(hash, value);
    });
    fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    // The tables die with the process; disposing them would only cost time.
    _exit(0);
}
