// The game the data-reader fuzz targets run in: a fresh copy of the fuzzing
// game folder (the demo's data and compiled scripts, and the files the
// readers look for beside a scene) as the working folder, the settings, the
// scene and script runtime, and the software renderer active, so that every
// texture is made in memory and every draw lands in a memory target. No
// window, display or sound device is needed.
#ifndef QUERN_FUZZ_GAME_H
#define QUERN_FUZZ_GAME_H

#include <cstddef>
#include <cstdint>

class ISprite;
class View;
struct Texture;

namespace FuzzGame {

// Once per process: the game folder, the engine's start-up for it, and
// Scene::Init (which runs the demo's start-up script). The log stays off,
// as lines for bad inputs only slow the search, unless QUERN_FUZZ_LOG is
// set in the environment.
void Start();

// Writes the input as the loose file Resources/path, making its folders.
void Put(const char* path, const uint8_t* data, size_t size);
// Removes it again, so that no later input finds it: each input's run
// depends on that input alone.
void Remove(const char* path);

// Begins a frame on the 64 x 64 software draw target; the view it returns
// and the target stay current until EndDrawing.
View* BeginDrawing();
void EndDrawing();

// Every frame of every animation, at the centre of the target, plain and
// flipped, as a script's Draw.Sprite would.
void DrawEveryFrame(ISprite* sprite);

}  // namespace FuzzGame

#endif
