// The Matrix classes: 4x4 matrices held by scripts as arrays of 16
// decimals, element i being entry i of a Matrix4x4. The global Matrix works
// in plain decimals and radians; RSDK.Matrix in decimals scaled by 256 with
// angles in 1024ths of a turn.
//
// Every native but the creators writes its result into the array given
// first. Elements are read as decimals (an integer element is converted; a
// missing or non-numeric one counts as 0.0), and an array shorter than 16
// is grown to 16 decimals before it is written, so no native reads or
// writes past an array's end.
#ifndef QUERN_STDLIB_MATRIX_NATIVES_H
#define QUERN_STDLIB_MATRIX_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// ---- Matrix ------------------------------------------------------------------------------------
// (m, fov in degrees, aspect, near, far).
VMValue Matrix_Perspective(int argCount, VMValue* args, uint32_t threadID);
// (destination, source): the first 16 values as they are.
VMValue Matrix_Copy(int argCount, VMValue* args, uint32_t threadID);
// (m, x, y, z, optional reset, optional add): sets (or adds to) the translation.
VMValue Matrix_Translate(int argCount, VMValue* args, uint32_t threadID);
// (m, x, y, z): m becomes diag(x, y, z, 1).
VMValue Matrix_Scale(int argCount, VMValue* args, uint32_t threadID);
// (m, rx, ry, rz): m becomes the rotation by the three angles.
VMValue Matrix_Rotate(int argCount, VMValue* args, uint32_t threadID);

// ---- RSDK.Matrix ---------------------------------------------------------------------------------
// (m, x, y, z, reset): the translation x/256, y/256, z/256 of truncated values.
VMValue Matrix_Translate256(int argCount, VMValue* args, uint32_t threadID);
VMValue Matrix_Scale256(int argCount, VMValue* args, uint32_t threadID);
VMValue Matrix_Rotate256(int argCount, VMValue* args, uint32_t threadID);

NativeList MatrixNativeList();
NativeList RSDKMatrixNativeList();

#endif
