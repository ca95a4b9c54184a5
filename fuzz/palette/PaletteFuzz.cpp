// libFuzzer target for the palette files, driven through the script
// native Palette.LoadFromResource. The first byte picks the kind of file by
// its name (colour table .act or .col, own "QPAL", GIF, PNG, or an RSDK
// stage or game configuration), the second the palette, the next two the
// rows to keep; the rest is the file. Any file must be loaded or refused
// without touching memory outside it, in bounded time and memory.
#include "Prelude.h"

#include <cstddef>
#include <cstdint>

#include "FuzzGame.h"
#include "script/GarbageCollector.h"
#include "script/Types.h"
#include "stdlib/PaletteNatives.h"

namespace {

const char* const Names[] = {
    "Palettes/Fuzz.act", "Palettes/Fuzz.col",    "Palettes/Fuzz.qpal",           "Palettes/Fuzz.gif",
    "Palettes/Fuzz.png", "Game/GameConfig.bin", "Scenes/Fuzz/StageConfig.bin",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (FuzzGame::Start(), true);
    (void)ready;
    if (size < 4)
        return 0;
    const char* name = Names[data[0] % (sizeof Names / sizeof Names[0])];
    FuzzGame::Put(name, data + 4, size - 4);

    VMValue args[] = {IntegerVal(data[1]), ObjectVal((Obj*)CopyString(name)), IntegerVal(data[2] | data[3] << 8)};
    Palette_LoadFromResource(3, args, 0);
    GarbageCollector::Collect();
    FuzzGame::Remove(name);
    return 0;
}
