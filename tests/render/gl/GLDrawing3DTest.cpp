// The 3D path's draw states, which decide what is drawn in one call: two
// states are the same when every field is, whatever lies between them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "render/gl/GLRendererInternal.h"

namespace {

// Every field set, over padding filled with the given byte.
GL_State State(unsigned char padding) {
    GL_State state;
    memset(&state, padding, sizeof state);
    state.Entry = 1;
    state.CullOn = true;
    state.CullFace = GL_BACK;
    state.FrontFace = GL_CW;
    state.Program = reinterpret_cast<GLShader*>(0x1000);
    state.StateTexture = reinterpret_cast<Texture*>(0x2000);
    state.UsePalette = false;
    state.DepthWrite = true;
    state.BlendMode = 1;
    state.Primitive = GL_TRIANGLES;
    for (int i = 0; i < 4; i++)
        state.Diffuse[i] = state.Specular[i] = state.Ambient[i] = i * 0.25f;
    return state;
}

TEST(GLDrawing3DTest, StatesAreTheSameWhenTheirFieldsAre) {
    GL_State zeroed = State(0x00), filled = State(0xA5);
    EXPECT_TRUE(GL_SameState(zeroed, filled));
    filled.Ambient[0] = -0.0f;
    EXPECT_TRUE(GL_SameState(zeroed, filled));

    const std::vector<std::function<void(GL_State&)>> changes = {
        [](GL_State& s) { s.Entry = 2; },           [](GL_State& s) { s.CullOn = false; },
        [](GL_State& s) { s.CullFace = GL_FRONT; }, [](GL_State& s) { s.FrontFace = GL_CCW; },
        [](GL_State& s) { s.Program = nullptr; },   [](GL_State& s) { s.StateTexture = nullptr; },
        [](GL_State& s) { s.UsePalette = true; },   [](GL_State& s) { s.DepthWrite = false; },
        [](GL_State& s) { s.BlendMode = 2; },       [](GL_State& s) { s.Primitive = GL_LINES; },
        [](GL_State& s) { s.Diffuse[3] = 0.5f; },   [](GL_State& s) { s.Specular[0] = 1.0f; },
        [](GL_State& s) { s.Ambient[2] = 0.0f; },
    };
    for (size_t i = 0; i < changes.size(); i++) {
        GL_State changed = State(0x00);
        changes[i](changed);
        EXPECT_FALSE(GL_SameState(zeroed, changed)) << "field change " << i;
    }
}

}  // namespace
