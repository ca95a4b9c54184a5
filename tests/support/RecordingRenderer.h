// A renderer record whose slots write one line per call, so tests can see
// exactly what Graphics passes to the active renderer.
#ifndef QUERN_TESTS_RECORDING_RENDERER_H
#define QUERN_TESTS_RECORDING_RENDERER_H

#include <string>
#include <vector>

#include "render/GraphicsFunctions.h"

class RecordingRenderer {
public:
    // "SetBlendColor 2 0.5 -1 1" and the like, in call order.
    static std::vector<std::string> Calls;
    // What UpdateTexture returns.
    static int UpdateResult;

    // Fills every slot the tests look at; the others keep their defaults.
    // Sets the largest texture to 16384 pixels a side, as llvmpipe has it.
    static void Fill(GraphicsFunctions* record);
    // No calls, ids from the first again.
    static void Reset();
    // Takes the calls so far, leaving the list empty.
    static std::vector<std::string> Take();
};

#endif
