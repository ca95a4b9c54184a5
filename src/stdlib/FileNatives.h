// The File and Directory classes: whole text files and folders.
//
// Every native takes a path beginning with "save://" inside the save folder
// (never out of it, SavePath) and any other path as given. None of them
// reports a failed operation: the result tells it.
#ifndef QUERN_STDLIB_FILE_NATIVES_H
#define QUERN_STDLIB_FILE_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (path): the whole file as a string, NUL bytes included; null when it
// cannot be opened, is no regular file, or is larger than a string can be
// (2 GiB).
VMValue File_ReadAllText(int argCount, VMValue* args, uint32_t threadID);
// (path, text): 1 once the text's bytes replace the file, 0 when it cannot
// be opened or the bytes could not all be written.
VMValue File_WriteAllText(int argCount, VMValue* args, uint32_t threadID);

NativeList FileNativeList();
NativeList DirectoryNativeList();

#endif
