/*
 * Provides Shader::New, the single tracked allocation behind the opaque shader handle.
 */
#include "Prelude.h"

#include "render/Shader.h"

#include "core/Memory.h"

void* Shader::New() {
    return Memory::TrackedCalloc("Shader::Shader", 1, 1);
}
