// An opaque shader object for Graphics::UseShader. It has no fields yet.
#ifndef QUERN_RENDER_SHADER_H
#define QUERN_RENDER_SHADER_H

#include "Prelude.h"

class Shader {
public:
    // A zero-filled one-byte block, tracked as "Shader::Shader"; the caller
    // frees it with Memory::Free.
    static void* New();
};

#endif
