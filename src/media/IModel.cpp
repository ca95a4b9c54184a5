/*
 * Loads a model through the format reader chosen by the stream's magic number, optionally saves
 * imported models again in the engine's own format, and keeps the model's lists of materials,
 * animations and armature instances. The path constructor opens a resource stream and hands it to
 * Load, and the destructor calls Dispose, which frees what the model owns. Name lookups scan in
 * order and match exactly. New armatures are copies of the base armature, posed and skinned before
 * their slot index is returned.
 */
#include "Prelude.h"

#include "media/IModel.h"

#include <cstring>
#include <string>

#include "core/Clock.h"
#include "core/Host.h"
#include "core/io/ResourceStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Wait.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "core/SlotList.h"
#include "core/StringUtils.h"
#include "media/Armature.h"
#include "media/Material.h"
#include "media/MD3Model.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelImporter.h"
#include "media/ModelNode.h"
#include "media/QuernModel.h"
#include "media/RSDKModel.h"

IModel::IModel(const char* path) {
    Stream* stream = ResourceStream::New(path);
    // A missing resource leaves the model empty, and the caller gets no report of it.
    if (!stream)
        return;
    Load(stream, path);
    // Closed whatever Load returned.
    stream->Close();
}

IModel::~IModel() {
    Dispose();
}

// ==== loading ========================================================================================

namespace {

// The own format is tested first, then MD3, then RSDK; anything else goes to the general importer
// without a magic check, so a file no reader accepts fails there.
bool Convert(IModel* model, Stream* stream, const char* path) {
    if (QuernModel::IsMagic(stream))
        return QuernModel::Convert(model, stream, path);
    if (MD3Model::IsMagic(stream))
        return MD3Model::Convert(model, stream, path);
    if (RSDKModel::IsMagic(stream))
        return RSDKModel::Convert(model, stream);
    return ModelImporter::Convert(model, stream, path);
}

// "./Resources/" + the path without its extension + ".qmdl".
std::string ConvertedPath(const char* path) {
    // Example: "models/ship.fbx" becomes "./Resources/models/ship.qmdl".
    std::string name(path);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return "./Resources/" + name + ".qmdl";
}

void SaveConverted(IModel* model, const char* path) {
    Log::Print(LOG_VERBOSE, "Converting model \"%s\" to QuernModel...", path);
    std::string output = ConvertedPath(path);
    if (QuernModel::Save(model, output.c_str()))
        Log::Print(LOG_VERBOSE, "Saved QuernModel to \"%s\"", output.c_str());
    else
        Log::Print(LOG_ERROR, "Failed to convert QuernModel!");
}

}  // namespace

bool IModel::Load(Stream* stream, const char* path) {
    if (!stream || !path)
        return false;
    LoadingFile reading(path);
    Clock::Start();
    // Tested before Convert reads the stream, so the decision to save again depends on the format
    // the file had at the start.
    bool own = QuernModel::IsMagic(stream);
    // Each path calls Clock::End once, so the timer started above never stays running.
    if (!Convert(this, stream, path)) {
        Clock::End();
        // An import given up because the game quits has said so; that is
        // no fault of the file.
        if (!Wait::QuitRequested())
            Log::Print(LOG_ERROR, "Could not load model \"%s\"!", path);
        return false;
    }
    Log::Print(LOG_VERBOSE, "Model load took %.3f ms (%s)", Clock::End(), path);
    // Only files that were not already in the own format are saved again, and only when
    // Host::DevConvertModels is set.
    if (!own && Host::DevConvertModels)
        SaveConverted(this, path);
    return true;
}

uint32_t IModel::PeekMagic(Stream* stream) {
    size_t position = stream->Position();
    uint8_t bytes[4] = {0, 0, 0, 0};
    size_t read = stream->ReadBytes(bytes, 4);
    // The position is restored before the short-read check, so a failed peek moves nothing either.
    // Example: bytes 01 02 03 04 give 0x01020304.
    stream->Seek((int64_t)position);
    if (read < 4)
        return 0;
    return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
}

namespace {

// The index of the first entry named name exactly, or -1.
template <typename T>
int IndexByName(const std::vector<T*>& list, const char* name) {
    // A null name makes the loop end at once and return -1; entries whose Name is null are
    // skipped.
    for (size_t i = 0; name && i < list.size(); i++) {
        if (list[i]->Name && strcmp(list[i]->Name, name) == 0)
            return (int)i;
    }
    return -1;
}

}  // namespace

// ==== materials ======================================================================================

int IModel::FindMaterial(const char* name) const {
    return IndexByName(Materials, name);
}

bool IModel::HasMaterials() const {
    return !Materials.empty();
}

int IModel::AddMaterial(Material* material) {
    int index = FindMaterial(material->Name);
    if (index >= 0) {
        // The displaced pointer is dropped without being freed, because materials belong to their
        // script objects.
        Materials[(size_t)index] = material;
        return index;
    }
    Materials.push_back(material);
    return (int)Materials.size() - 1;
}

int IModel::AddUniqueMaterial(Material* material) {
    if (material->Name) {
        // Each pass appends "_copy" and checks again: with "wood" and "wood_copy" taken, the name
        // becomes "wood_copy_copy". A material with a null name is appended as it is.
        while (FindMaterial(material->Name) >= 0) {
            std::string renamed = std::string(material->Name) + "_copy";
            // The old name goes through Memory::Free, so Name must come from the engine's
            // allocator.
            Memory::Free(material->Name);
            material->Name = StringUtils::Duplicate(renamed.c_str());
        }
    }
    Materials.push_back(material);
    return (int)Materials.size() - 1;
}

void IModel::DiscardMaterials() {
    for (Material* material : Materials)
        Material::Discard(material);
    Materials.clear();
}

// ==== animations and armatures =======================================================================

int IModel::GetAnimationIndex(const char* name) const {
    return IndexByName(Animations, name);
}

bool IModel::HasBones() const {
    return BaseArmature && BaseArmature->NumSkeletons > 0;
}

int IModel::NewArmature() {
    if (UseVertexAnimation || !BaseArmature)
        return -1;
    Armature* armature = BaseArmature->Copy();
    if (!armature)
        return -1;

    // The copy is placed before it is posed, so the slot index is known even though posing can't
    // fail.
    size_t slot = PlaceInFreeSlot(ArmatureList, armature);
    // A null parent makes the root's transform the top of the chain, so the bind-pose globals are
    // computed before skinning uses them.
    if (armature->RootNode)
        armature->RootNode->Transform(nullptr);
    SkinArmature(armature);
    return (int)slot;
}

void IModel::DeleteArmature(uint32_t index) {
    // The index is unsigned, so a negative index from a caller wraps to a huge value and is
    // ignored here.
    if (index >= ArmatureList.size())
        return;
    delete ArmatureList[index];
    ArmatureList[index] = nullptr;
}

void IModel::Dispose() {
    for (Mesh* mesh : Meshes)
        delete mesh;
    for (ModelAnim* animation : Animations)
        delete animation;
    for (Armature* armature : ArmatureList)
        delete armature;
    delete BaseArmature;
    delete GlobalInverseMatrix;
    Meshes.clear();
    // Materials are only forgotten, not freed.
    Materials.clear();
    Animations.clear();
    ArmatureList.clear();
    // Pointers are nulled and lists cleared, so the destructor's second Dispose after an explicit
    // one frees nothing twice.
    BaseArmature = nullptr;
    GlobalInverseMatrix = nullptr;
}
