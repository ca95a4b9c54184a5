#include "Prelude.h"

#include "stdlib/FileNatives.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/io/Directory.h"
#include "core/io/File.h"
#include "core/io/FileStream.h"
#include "core/io/SavePath.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"

namespace {

typedef std::vector<char*> (*ListFolder)(const char* directory, const char* pattern, bool recursive);

// The listed paths as a new array of strings; the listed copies are released.
VMValue ListPaths(int argCount, VMValue* args, uint32_t threadID, ListFolder list) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    char* folder = LOCAL::GetString(args, 0, threadID);
    char* pattern = LOCAL::GetString(args, 1, threadID);
    int recursive = LOCAL::GetInteger(args, 2, threadID);
    if (!folder || !pattern)
        return NullVal();
    std::string real;
    std::vector<char*> paths;
    if (SavePath::Map(folder, &real))
        paths = list(real.c_str(), pattern, recursive != 0);
    VMValue result = NullVal();
    {
        ScriptLock lock;
        if (lock.Held()) {
            ObjArray* array = NewArray();
            for (char* path : paths) {
                // A save path the natives would refuse as too long names
                // nothing a script can open: left out, as the listing leaves
                // out the names it could not give back.
                if (SavePath::Inside(folder) && strlen(path) >= SavePath::MaxLength)
                    continue;
                std::string named = SavePath::Unmap(folder, path);
                array->Values->push_back(ObjectVal(CopyString(named.c_str(), (uint32_t)named.size())));
            }
            result = ObjectVal(array);
        }
    }
    for (char* path : paths)
        free(path);
    return result;
}

VMValue TestPath(int argCount, VMValue* args, uint32_t threadID, bool (*test)(const char*)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NullVal();
    std::string real;
    return IntegerVal(SavePath::Map(path, &real) && test(real.c_str()) ? 1 : 0);
}

}  // namespace

// ==== File =========================================================================================

VMValue File_ReadAllText(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NullVal();
    FileStream* stream = SavePath::Open(path, FileStream::READ_ACCESS);
    if (!stream)
        return NullVal();
    // A larger file is refused rather than read in part.
    if (!ScriptManager::Threads[threadID].CheckStringLength(stream->Length())) {
        stream->Close();
        return NullVal();
    }
    VMValue result = NullVal();
    {
        ScriptLock lock;
        if (lock.Held()) {
            uint32_t length = (uint32_t)stream->Length();
            ObjString* text = AllocString(length);
            // Bytes the file no longer has stay zero rather than unset.
            memset(text->Chars, 0, length);
            stream->ReadBytes(text->Chars, length);
            result = ObjectVal(text);
        }
    }
    stream->Close();
    return result;
}

VMValue File_WriteAllText(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char* path = LOCAL::GetString(args, 0, threadID);
    ObjString* text = LOCAL::GetVMString(args, 1, threadID);
    if (!path || !text)
        return NullVal();
    FileStream* stream = SavePath::Open(path, FileStream::WRITE_ACCESS);
    if (!stream)
        return IntegerVal(0);
    bool written = stream->WriteBytes(text->Chars, text->Length) == text->Length && stream->Flush();
    stream->Close();
    return IntegerVal(written ? 1 : 0);
}

// ==== Directory ====================================================================================

// ==== lists ========================================================================================

NativeList FileNativeList() {
    static const NativeEntry natives[] = {
        // (path): 1 when the file exists.
        {"Exists", FamilyNative<TestPath, File::Exists>},
        {"ReadAllText", File_ReadAllText},
        {"WriteAllText", File_WriteAllText},
    };
    return MakeNativeList(natives);
}

NativeList DirectoryNativeList() {
    static const NativeEntry natives[] = {
        // (path): 1 when the folder was made.
        {"Create", FamilyNative<TestPath, Directory::Create>},
        {"Exists", FamilyNative<TestPath, Directory::Exists>},
        // (folder, wildcard pattern, recursive): the matching paths as folder/name.
        {"GetFiles", FamilyNative<ListPaths, Directory::GetFiles>},
        {"GetDirectories", FamilyNative<ListPaths, Directory::GetDirectories>},
    };
    return MakeNativeList(natives);
}
