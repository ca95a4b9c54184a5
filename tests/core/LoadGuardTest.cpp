// Every loader of outside data under a memory limit: real inputs (Tiled's
// examples, and files written by Python and ImageMagick) scaled up until
// they need more memory than a copy of the test process may map. Each load
// runs in such a copy. A load fails alone, with an error naming its file,
// and the copy goes on to read another document; the game's configuration
// ends the process with the same error, as a syntax error in it does.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "core/io/MemoryStream.h"
#include "core/text/INI.h"
#include "core/text/XMLParser.h"
#include "media/AudioManager.h"
#include "platform/PlatformProcess.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "scene/support/SceneReaderFixture.h"
#include "script/SourceFileMap.h"
#include "support/ImageMagick.h"
#include "support/PythonTool.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

#if QUERN_ADDRESS_SANITIZER || defined(__SANITIZE_THREAD__)
const bool SanitizerReservesAddressSpace = true;
#else
const bool SanitizerReservesAddressSpace = false;
#endif

// What the copy may map beyond the test process: each input below needs
// several times as much.
const uint64_t Allowance = 48ull << 20;
const std::string Tiled = QUERN_BINARY_DIR "/fixtures/tiled";

// Python that scales a fixture up, with TILED naming the examples' folder
// and save writing a tree as Tiled does (ElementTree's own declaration
// quotes with apostrophes, which the engine's parser does not take).
void Scale(const std::string& script) {
    const std::string save =
        "import xml.etree.ElementTree as ET\n"
        "def save(tree, path):\n"
        "    text = ET.tostring(tree.getroot(), encoding='unicode')\n"
        "    open(path, 'w').write('<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\n' + text)\n";
    RunPython(save + "TILED = '" + Tiled + "'\n" + script);
}

// A map of sandbox.tmx's object groups (objects with properties, polygons
// and polylines) repeated to some 12 MB.
const char* const ManyObjects = R"(
text = open(TILED + '/sticker-knight/map/sandbox.tmx').read()
first, last = text.index('<objectgroup'), text.rindex('</objectgroup>') + len('</objectgroup>')
body = text[first:last] + '\n'
out = open('Resources/Maps/objects.tmx', 'w')
out.write(text[:first] + body * (12_000_000 // len(body)) + text[last:])
)";

// island.tmx with its first layer as large as a layer may be, 4096 by 4096
// cells of zlib data that is mostly zeros, and no other.
const char* const LargestLayer = R"(
import base64, zlib
tree = ET.parse(TILED + '/rpg/island.tmx')
root = tree.getroot()
layers = root.findall('layer')
for layer in layers[1:]:
    root.remove(layer)
for group in root.findall('objectgroup'):
    root.remove(group)
layer = layers[0]
layer.set('width', '4096')
layer.set('height', '4096')
data = layer.find('data')
data.text = base64.b64encode(zlib.compress(bytes(4096 * 4096 * 4))).decode()
root.remove(root.find('tileset'))
save(tree, 'Resources/Maps/wide.tmx')
)";

// beach_tileset.tsx with one tile animated through 400,000 frames, beside
// island.tmx and its picture.
const char* const ManyFrames = R"(
import shutil
for name in ('island.tmx', 'beach_tileset.png'):
    shutil.copy(TILED + '/rpg/' + name, 'Resources/Maps/' + name)
text = open(TILED + '/rpg/beach_tileset.tsx').read()
frames = ''.join('   <frame tileid="%d" duration="100"/>\n' % (i % 900) for i in range(400000))
end = text.rindex('</tileset>')
tile = ' <tile id="5">\n  <animation>\n' + frames + '  </animation>\n </tile>\n'
open('Resources/Maps/beach_tileset.tsx', 'w').write(text[:end] + tile + text[end:])
)";

// A sprite of 18 animations of 65,535 frames each, on one sheet.
const char* const ManySpriteFrames = R"(
import struct
frame = struct.pack('<BhHHHHHhh', 0, 4, 0, 0, 0, 16, 16, -8, -8)
animation = bytes([1]) + b'a' + struct.pack('<HHBB', 65535, 1, 0, 0) + frame * 65535
out = b'SPR\0' + bytes(4) + bytes([1, 9]) + b'Sheet.png' + bytes([0]) + struct.pack('<H', 18) + animation * 18
open('Resources/Sprites/Big.bin', 'wb').write(out)
)";

// Six million frames of 8-bit mono silence, which the first play decodes
// whole.
const char* const LongSound = R"(
import wave
with wave.open('Resources/Sounds/Big.wav', 'wb') as out:
    out.setnchannels(1)
    out.setsampwidth(1)
    out.setframerate(8000)
    out.writeframes(bytes([128]) * 6000000)
)";

// A class map of 800,000 classes, each in no file.
const char* const ManyClasses = R"(
import struct
count = 800000
fields = [field for i in range(count) for field in (0x10000 + i, 0)]
records = struct.pack('<%dI' % len(fields), *fields)
open('Resources/Objects/Objects.qcm', 'wb').write(b'QMAP' + bytes(4) + struct.pack('<I', count) + records)
)";

// The game's configuration with 500,000 elements.
const char* const LargeGameConfig = R"(
open('Resources/GameConfig.xml', 'w').write('<game>' + '<player id="1" name="p"/>\n' * 500000 + '</game>')
)";

// A scene list of 300,000 scenes.
const char* const LargeSceneList = R"(
scenes = ''.join('<scene name="S%d" folder="F%d" id="%d"/>\n' % (i, i, i) for i in range(300000))
open('Resources/Game/SceneConfig.xml', 'w').write('<scenes><category name="Main">' + scenes + '</category></scenes>')
)";

// Settings of 3,000,000 short lines.
const char* const LongSettings = R"(
open('big.ini', 'w').write('[game]\n' + 'k=v\n' * 3000000)
)";

// The mixer on SDL's dummy driver with its device paused, so that its
// thread never holds the device's lock when the copy is made.
void OpenPausedMixer() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AudioManager::Init();
    SDL_PauseAudioDevice(AudioManager::Device, 1);
    SDL_LockAudioDevice(AudioManager::Device);
    SDL_UnlockAudioDevice(AudioManager::Device);
}

struct Load {
    const char* name;
    // Makes the input, in the parent.
    std::function<void()> make;
    // Loads it in the copy; true when the load reported failure.
    std::function<bool()> load;
    std::string file;
    bool endsGame;
};

// Exit statuses of the copy. An exception that leaves the load is what
// ends the engine (std::terminate); here it must not leave the copy's
// work, or the copy would go on with the parent's tests.
enum { COPY_WENT_ON = 0, COPY_LOADED = 1, COPY_STOPPED = 2, COPY_UNCAUGHT = 3 };

int RunLoad(void* data, int) {
    const Load& load = *(const Load*)data;
    int status;
    try {
        status = load.load() ? COPY_WENT_ON : COPY_LOADED;
    }
    catch (...) {
        fflush(nullptr);
        return COPY_UNCAUGHT;
    }
    // The game goes on: another document still reads.
    std::string text = "<a b=\"c\"><d/></a>";
    MemoryStream* view = MemoryStream::New((void*)text.data(), text.size());
    XMLNode* root = XMLParser::TryParseFromStream(view, "after.xml");
    view->Close();
    if (!root || XMLParser::SearchNode(root, "a") == nullptr)
        status = COPY_STOPPED;
    XMLParser::Free(root);
    fflush(nullptr);
    return status;
}

class LoadGuardTest : public SceneReaderTest {
protected:
    void TearDown() override {
        AudioManager::Dispose();
        SceneReaderTest::TearDown();
    }
};

TEST_F(LoadGuardTest, EveryLoaderUnderAMemoryLimitFailsAloneNamingItsFile) {
    if (SanitizerReservesAddressSpace)
        GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
    ASSERT_TRUE(fs::exists(Tiled + "/.complete")) << "run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR;
    for (const char* folder : {"Resources/Maps", "Resources/Sprites", "Resources/Sounds", "Resources/Game"})
        fs::create_directories(dir.File(folder));
    CompileClasses({{"Crate", "class Crate { }\n"}});
    OpenData();
    Scene::InitPriorityLists();

    Load loads[] = {
        {"Tiled map of many objects", [] { Scale(ManyObjects); },
         [] {
             Scene::LoadScene("Maps/objects.tmx");
             return Scene::Layers.empty();
         },
         "Maps/objects.tmx", false},
        {"Tiled map with the largest layer", [] { Scale(LargestLayer); },
         [] {
             Scene::LoadScene("Maps/wide.tmx");
             return Scene::Layers.empty();
         },
         "Maps/wide.tmx", false},
        {"Tiled tileset of many frames", [] { Scale(ManyFrames); },
         [] {
             Scene::LoadScene("Maps/island.tmx");
             return Scene::Tilesets.empty() && !Scene::Layers.empty();
         },
         "Maps/beach_tileset.tsx", false},
        {"sprite of many frames",
         [] {
             Magick("-size 16x16 xc:red Resources/Sprites/Sheet.png");
             RunPython(ManySpriteFrames);
         },
         [] { return Scene::LoadSpriteResource("Sprites/Big.bin", SCOPE_SCENE) < 0; }, "Sprites/Big.bin", false},
        {"sound decoded whole at its first play",
         [] {
             RunPython(LongSound);
             OpenPausedMixer();
         },
         [] {
             int index = Scene::LoadSoundResource("Sounds/Big.wav", SCOPE_SCENE);
             if (index < 0)
                 return false;
             int channel =
                 AudioManager::PlaySound(Scene::SoundList[(size_t)index]->AsSound, false, 0, 0, 1, 1, nullptr);
             return channel >= 0 && AudioManager::SoundArray[channel].Stopped;
         },
         "Sounds/Big.wav", false},
        {"class map of many classes", [] { RunPython(ManyClasses); },
         [] {
             SourceFileMap::Dispose();
             SourceFileMap::CheckForUpdate();
             return SourceFileMap::ClassMap->Count < 800000;
         },
         "Objects/Objects.qcm", false},
        {"settings file of many lines", [] { RunPython(LongSettings); },
         [] { return INI::Load("big.ini") == nullptr; }, "big.ini", false},
        {"game configuration", [] { RunPython(LargeGameConfig); },
         [] { return XMLParser::ParseFromResource("GameConfig.xml") == nullptr; }, "GameConfig.xml", true},
        {"scene list", [] { RunPython(LargeSceneList); },
         [] {
             Application::LoadSceneInfo();
             return false;
         },
         "Game/SceneConfig.xml", true},
    };
    for (Load& load : loads) {
        SCOPED_TRACE(load.name);
        load.make();
        ResetLog();
        fflush(nullptr);
        Platform::CopyLimits limits;
        limits.MemoryAllowance = Allowance;
        Platform::Process copy;
        ASSERT_TRUE(Platform::ForkProcess(RunLoad, &load, limits, &copy));
        bool ended = Platform::WaitProcess(&copy, 60000);
        if (!ended)
            Platform::KillProcess(copy);
        Platform::WaitProcess(&copy, -1);
        Platform::CloseProcessOutput(&copy);
        EXPECT_TRUE(ended);
        EXPECT_EQ(copy.Signal, 0);
        EXPECT_EQ(copy.ExitCode, load.endsGame ? 255 : (int)COPY_WENT_ON);
        std::string log = LogFileText();
        std::string message = "Out of memory loading \"" + load.file + "\"!";
        EXPECT_NE(log.find(message), std::string::npos) << log.substr(0, 4000);
    }
}

}  // namespace
