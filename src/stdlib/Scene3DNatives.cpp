/*
 * Natives for the fixed array of 3D scene slots and the stored vertex buffers. Every scene native
 * reads its index first, then its values, and only after that checks the slot through
 * SceneArgument. A bad index is therefore reported once, after all arguments were read. The
 * setters write fields of Graphics::Scene3Ds in place, through IntegerSetter, DecimalSetter,
 * SetColor and the SetDecimal template. The vertex buffer natives check counts against
 * VertexBuffer::MaxCapacity and look buffers up in Graphics::VertexBuffers, ignoring unknown
 * indices without a report.
 */
#include "Prelude.h"

#include "stdlib/Scene3DNatives.h"

#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "render/Enums3D.h"
#include "render/Graphics.h"
#include "render/VertexBuffer.h"
#include "stdlib/Draw3DNatives.h"

namespace {

// The slot of args[0] for a setter, or null after the range report.
Scene3D* SceneArgument(uint32_t scene, uint32_t threadID) {
    // Taken unsigned, so a negative script index such as -1 becomes a huge value and fails this
    // test as out of range.
    if (scene < MAX_3D_SCENES)
        return &Graphics::Scene3Ds[scene];
    LOCAL::Report(threadID, "Scene3D %d out of range. (%d - %d)", (int)scene, 0, MAX_3D_SCENES - 1);
    return nullptr;
}

uint32_t SceneIndex(VMValue* args, uint32_t threadID) {
    return (uint32_t)LOCAL::GetInteger(args, 0, threadID);
}

// ==== slots ========================================================================================

VMValue Scene3D_Create(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // The argument goes to CreateScene3D unchecked, and a negative result means every slot is in
    // use.
    int index = Graphics::CreateScene3D(LOCAL::GetInteger(args, 0, threadID));
    if (index < 0) {
        LOCAL::Report(threadID, "No more 3D scenes available.");
        return NullVal();
    }
    return IntegerVal(index);
}

VMValue Scene3D_Delete(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    uint32_t scene = SceneIndex(args, threadID);
    // Deletion happens only for an index in range.
    if (SceneArgument(scene, threadID))
        Graphics::DeleteScene3D(scene);
    return NullVal();
}

VMValue Scene3D_Clear(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    uint32_t scene = SceneIndex(args, threadID);
    if (SceneArgument(scene, threadID))
        Graphics::ClearScene3D(scene);
    return NullVal();
}

// ==== settings =====================================================================================

// Reads the scene and one integer; null when the count or the scene is wrong.
Scene3D* IntegerSetter(int argCount, VMValue* args, uint32_t threadID, int* value) {
    // A wrong count returns null before anything is read, and *value stays as the caller set it.
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return nullptr;
    uint32_t scene = SceneIndex(args, threadID);
    *value = LOCAL::GetInteger(args, 1, threadID);
    return SceneArgument(scene, threadID);
}

Scene3D* DecimalSetter(int argCount, VMValue* args, uint32_t threadID, float* value) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return nullptr;
    uint32_t scene = SceneIndex(args, threadID);
    *value = LOCAL::GetDecimal(args, 1, threadID);
    return SceneArgument(scene, threadID);
}

// The colour field is chosen by a member pointer to a three-float array, so one routine serves
// ambient, diffuse, specular and fog colour.
VMValue SetColor(int argCount, VMValue* args, uint32_t threadID, float (Scene3D::*color)[3]) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    uint32_t scene = SceneIndex(args, threadID);
    float rgb[3];
    for (int i = 0; i < 3; i++)
        rgb[i] = Math::Clamp(LOCAL::GetDecimal(args, 1 + i, threadID), 0.0f, 1.0f);
    if (Scene3D* slot = SceneArgument(scene, threadID)) {
        float* out = slot->*color;
        for (int i = 0; i < 3; i++)
            out[i] = rgb[i];
    }
    return NullVal();
}

VMValue Scene3D_SetDrawMode(int argCount, VMValue* args, uint32_t threadID) {
    int mode = 0;
    if (Scene3D* scene = IntegerSetter(argCount, args, threadID, &mode))
        scene->DrawMode = (uint32_t)mode;
    return NullVal();
}

VMValue Scene3D_SetFaceCullMode(int argCount, VMValue* args, uint32_t threadID) {
    int mode = 0;
    Scene3D* scene = IntegerSetter(argCount, args, threadID, &mode);
    // The unsigned cast makes negatives fail as well, so only 0 to FaceCull_Front are stored.
    if (scene && (uint32_t)mode > FaceCull_Front)
        LOCAL::Report(threadID, "Invalid face cull mode %d.", mode);
    else if (scene)
        scene->FaceCullMode = (uint8_t)mode;
    return NullVal();
}

VMValue Scene3D_SetFogEquation(int argCount, VMValue* args, uint32_t threadID) {
    int equation = 0;
    Scene3D* scene = IntegerSetter(argCount, args, threadID, &equation);
    // As with cull modes, only 0 to FogEquation_Exp are stored.
    if (scene && (uint32_t)equation > FogEquation_Exp)
        LOCAL::Report(threadID, "Invalid fog equation %d.", equation);
    else if (scene)
        scene->FogEquation = equation;
    return NullVal();
}

// A decimal setting written as given, or clamped to 0..1.
template <float Scene3D::*Field, bool Clamped>
VMValue SetDecimal(int argCount, VMValue* args, uint32_t threadID) {
    float value = 0.0f;
    if (Scene3D* scene = DecimalSetter(argCount, args, threadID, &value))
        scene->*Field = Clamped ? Math::Clamp(value, 0.0f, 1.0f) : value;
    return NullVal();
}

// The size is stored as given (never below 0): the hardware path hands it
// to its point primitives.
VMValue Scene3D_SetPointSize(int argCount, VMValue* args, uint32_t threadID) {
    float size = 0.0f;
    if (Scene3D* scene = DecimalSetter(argCount, args, threadID, &size))
        scene->PointSize = size > 0.0f ? size : 0.0f;
    return NullVal();
}

VMValue Scene3D_SetViewMatrix(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    uint32_t scene = SceneIndex(args, threadID);
    Matrix4x4 storage;
    Matrix4x4* matrix = nullptr;
    // On false the call stops. Otherwise matrix points at the matrix to use, or stays null.
    if (!LOCAL::GetMatrixArgument(argCount, args, 1, threadID, &storage, &matrix))
        return NullVal();
    Scene3D* slot = SceneArgument(scene, threadID);
    // A null matrix leaves the view matrix unchanged.
    if (slot && matrix)
        Matrix4x4::Copy(&slot->ViewMatrix, matrix);
    return NullVal();
}

VMValue Scene3D_SetCustomProjectionMatrix(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    uint32_t scene = SceneIndex(args, threadID);
    Matrix4x4 storage;
    Matrix4x4* matrix = nullptr;
    if (!LOCAL::GetMatrixArgument(argCount, args, 1, threadID, &storage, &matrix))
        return NullVal();
    Scene3D* slot = SceneArgument(scene, threadID);
    if (!slot)
        return NullVal();
    // A null matrix turns the custom projection off and leaves the stored matrix and clipping
    // planes unchanged.
    if (!matrix) {
        slot->UseCustomProjection = false;
        return NullVal();
    }
    Matrix4x4::Copy(&slot->ProjectionMatrix, matrix);
    slot->UseCustomProjection = true;
    // The planes are derived from two entries of the matrix. Example: m10 = -101/99 and m14 =
    // -200/99 give near = (-200/99) / (-200/99) = 1 and far = (-200/99) / (-2/99) = 100.
    float m10 = matrix->Values[10], m14 = matrix->Values[14];
    slot->NearClippingPlane = m14 / (m10 - 1.0f);
    slot->FarClippingPlane = m14 / (m10 + 1.0f);
    return NullVal();
}

// ==== stored vertex buffers ========================================================================

// A count scripts may ask for; false after a report.
bool CheckVertexCount(int count, uint32_t threadID) {
    // Negative counts fail. MaxCapacity itself is allowed.
    if (count >= 0 && (uint32_t)count <= VertexBuffer::MaxCapacity)
        return true;
    LOCAL::Report(threadID, "Vertex count %d out of range. (%d - %d)", count, 0, (int)VertexBuffer::MaxCapacity);
    return false;
}

VertexBuffer* StoredBuffer(uint32_t index) {
    // Indices past either the fixed limit or the current list size give null. A slot inside both
    // limits returns whatever pointer the list holds.
    if (index >= MAX_VERTEX_BUFFERS || index >= Graphics::VertexBuffers.size())
        return nullptr;
    return Graphics::VertexBuffers[index];
}

VMValue VertexBuffer_Create(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int count = LOCAL::GetInteger(args, 0, threadID);
    // The policy goes to CreateVertexBuffer unchecked, while the count must pass CheckVertexCount
    // first.
    int policy = LOCAL::GetInteger(args, 1, threadID);
    if (!CheckVertexCount(count, threadID))
        return NullVal();
    int index = Graphics::CreateVertexBuffer((uint32_t)count, policy);
    if (index < 0) {
        LOCAL::Report(threadID, "No more vertex buffers available.");
        return NullVal();
    }
    return IntegerVal(index);
}

VMValue VertexBuffer_Clear(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // An unknown index is ignored without a report.
    if (VertexBuffer* buffer = StoredBuffer((uint32_t)LOCAL::GetInteger(args, 0, threadID)))
        buffer->Clear();
    return NullVal();
}

VMValue VertexBuffer_Resize(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    VertexBuffer* buffer = StoredBuffer((uint32_t)LOCAL::GetInteger(args, 0, threadID));
    int count = LOCAL::GetInteger(args, 1, threadID);
    // The buffer is looked up first, so for an unknown buffer the count is never checked or
    // reported.
    if (buffer && CheckVertexCount(count, threadID))
        buffer->Resize((uint32_t)count);
    return NullVal();
}

VMValue VertexBuffer_Delete(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    uint32_t index = (uint32_t)LOCAL::GetInteger(args, 0, threadID);
    // The lookup result is only tested; deletion is by index.
    if (StoredBuffer(index))
        Graphics::DeleteVertexBuffer(index);
    return NullVal();
}

}  // namespace

// Scripts reach each native by the name in its row. SetDecimal rows pick the field and the
// clamping at compile time.
NativeList Scene3DNativeList() {
    static const NativeEntry natives[] = {
        {"Create", Scene3D_Create},
        {"Delete", Scene3D_Delete},
        {"SetDrawMode", Scene3D_SetDrawMode},
        {"SetFaceCullMode", Scene3D_SetFaceCullMode},
        {"SetFieldOfView", (SetDecimal<&Scene3D::FOV, false>)},
        {"SetFarClippingPlane", (SetDecimal<&Scene3D::FarClippingPlane, false>)},
        {"SetNearClippingPlane", (SetDecimal<&Scene3D::NearClippingPlane, false>)},
        {"SetViewMatrix", Scene3D_SetViewMatrix},
        {"SetCustomProjectionMatrix", Scene3D_SetCustomProjectionMatrix},
        {"SetAmbientLighting", FamilyNative<SetColor, &Scene3D::Ambient>},
        {"SetDiffuseLighting", FamilyNative<SetColor, &Scene3D::Diffuse>},
        {"SetSpecularLighting", FamilyNative<SetColor, &Scene3D::Specular>},
        {"SetFogEquation", Scene3D_SetFogEquation},
        {"SetFogStart", (SetDecimal<&Scene3D::FogStart, false>)},
        {"SetFogEnd", (SetDecimal<&Scene3D::FogEnd, false>)},
        {"SetFogDensity", (SetDecimal<&Scene3D::FogDensity, false>)},
        {"SetFogColor", FamilyNative<SetColor, &Scene3D::FogColor>},
        {"SetFogSmoothness", (SetDecimal<&Scene3D::FogSmoothness, true>)},
        {"SetPointSize", Scene3D_SetPointSize},
        {"Clear", Scene3D_Clear},
    };
    return MakeNativeList(natives);
}

// The vertex buffer natives, registered in this order.
NativeList VertexBufferNativeList() {
    static const NativeEntry natives[] = {
        {"Create", VertexBuffer_Create},
        {"Clear", VertexBuffer_Clear},
        {"Resize", VertexBuffer_Resize},
        {"Delete", VertexBuffer_Delete},
    };
    return MakeNativeList(natives);
}
