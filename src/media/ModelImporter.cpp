/*
 * Turns a model stream into an IModel through assimp's function table. Convert copies the rest of
 * the stream into one block and serves it, with the files beside it, through a ResourceIOSystem.
 * It lets ModelImportTrial try the file first, then passes the scene to DoConversion and releases
 * it. DoConversion numbers the meshes that have vertices into the static MeshIDs, which the mesh,
 * node and skeleton code all index. So meshes must be loaded before the node tree, and the tree
 * before the bones that search it. ParentDirectory is set only while Convert runs, for
 * LoadMaterial's texture paths.
 */
#include "Prelude.h"

#include "media/ModelImporter.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <utility>

#include "core/io/Stream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/Armature.h"
#include "media/AssimpLibrary.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelFixed.h"
#include "media/ModelImporterShared.h"
#include "media/ModelImportTrial.h"
#include "media/ModelNode.h"
#include "media/ResourceIOSystem.h"

// The header spells the flags as bare numbers to keep assimp's headers out of it; these checks
// fail the build if those numbers stop matching assimp's named steps.
static_assert(ModelImporter::PostProcessFlags ==
                  (aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices | aiProcess_MakeLeftHanded |
                   aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_SortByPType | aiProcess_GenUVCoords |
                   aiProcess_FlipUVs | aiProcess_FlipWindingOrder),
              "the import flags name assimp's steps");
static_assert(ModelImporter::ImportFlags == (ModelImporter::PostProcessFlags | aiProcess_ValidateDataStructure),
              "the validation flag is assimp's");

std::vector<int> ModelImporter::MeshIDs;
char* ModelImporter::ParentDirectory = nullptr;

// vsnprintf cuts a longer message to fit the 1024-byte buffer and still terminates it.
void ImporterReport(int level, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Log::Print(level, "Model importer: %s", message);
}

char* ImporterName(const aiString& name) {
    return StringUtils::Duplicate(name.C_Str(), 1023);
}

// aiMatrix4x4 lays out a1 to d4 row by row, so the sixteen values reach Values in row-major order;
// reading them through a float pointer compiles only where ai_real is float.
Matrix4x4* ImporterMatrix(const aiMatrix4x4& source) {
    Matrix4x4* matrix = Matrix4x4::Create();
    const float* values = &source.a1;
    for (int i = 0; i < 16; i++)
        matrix->Values[i] = values[i];
    return matrix;
}

namespace {

struct BufferFree {
    void operator()(void* block) const { Memory::Free(block); }
};
typedef std::unique_ptr<uint8_t, BufferFree> Buffer;

// ==== meshes =========================================================================================

uint32_t ColorByte(float component) {
    // Truncates rather than rounds, and clamps to 0..255: 0.5 gives 127 and 1.2 gives 255. A
    // negative value or NaN fails both comparisons and gives 0.
    float scaled = component * 255.0f;
    return scaled >= 255.0f ? 255 : scaled > 0.0f ? (uint32_t)scaled : 0;
}

// Packs alpha, red, green and blue from the high byte down: opaque red (1, 0, 0, 1) becomes
// 0xFFFF0000.
uint32_t PackColor(const aiColor4D& c) {
    return ColorByte(c.a) << 24 | ColorByte(c.r) << 16 | ColorByte(c.g) << 8 | ColorByte(c.b);
}

Vector3 ToVector(const aiVector3D& v) {
    return {ToFixed(v.x), ToFixed(v.y), ToFixed(v.z)};
}

// Fills only the buffers the mesh has, taking only the first texture-coordinate set and colour
// set, and only x and y of each texture coordinate.
void CopyVertices(Mesh* mesh, const aiMesh* source) {
    for (unsigned i = 0; i < source->mNumVertices; i++) {
        mesh->PositionBuffer[i] = ToVector(source->mVertices[i]);
        if (mesh->NormalBuffer)
            mesh->NormalBuffer[i] = ToVector(source->mNormals[i]);
        if (mesh->UVBuffer)
            mesh->UVBuffer[i] = {ToFixed(source->mTextureCoords[0][i].x), ToFixed(source->mTextureCoords[0][i].y)};
        if (mesh->ColorBuffer)
            mesh->ColorBuffer[i] = PackColor(source->mColors[0][i]);
    }
}

// Points and lines (fewer than three indices) make no triangle and are
// left out; of a larger face the first three indices are taken.
bool IsTriangle(const aiFace& face) {
    // A face whose index array is null is skipped too, so neither LoadMesh's count nor CopyFaces
    // reads through it.
    return face.mNumIndices >= 3 && face.mIndices;
}

// Uses the same IsTriangle test as LoadMesh's count, so exactly VertexIndexCount entries are
// written. The indices are not range-checked here; LoadMesh leaves that to CheckIndices
// afterwards.
void CopyFaces(Mesh* mesh, const aiMesh* source) {
    int32_t* out = mesh->VertexIndexBuffer;
    for (unsigned f = 0; f < source->mNumFaces; f++) {
        const aiFace& face = source->mFaces[f];
        if (!IsTriangle(face))
            continue;
        for (int i = 0; i < 3; i++)
            *out++ = (int32_t)face.mIndices[i];
    }
}

// ==== materials ======================================================================================

struct TextureSlot {
    // Pairs an assimp texture type with the Material field it fills, so LoadMaterial handles every
    // slot in one loop.
    aiTextureType Type;
    Image* Material::*Field;
};

const TextureSlot TextureSlots[] = {
    {aiTextureType_DIFFUSE, &Material::TextureDiffuse},
    {aiTextureType_SPECULAR, &Material::TextureSpecular},
    {aiTextureType_AMBIENT, &Material::TextureAmbient},
    {aiTextureType_EMISSIVE, &Material::TextureEmissive},
};

// Leaves the colour untouched when the key is absent, so the material keeps its defaults. The two
// zeros are the texture type and index for a key that is not per-texture.
void LoadColor(const AssimpFunctions& ai, const aiMaterial* source, const char* key, float* color) {
    aiColor4D value;
    if (ai.aiGetMaterialColor(source, key, 0, 0, &value) == AI_SUCCESS) {
        color[0] = value.r;
        color[1] = value.g;
        color[2] = value.b;
        color[3] = value.a;
    }
}

// count goes in as the room in value (one) and comes back as the number written. The field changes
// only on success with at least one value.
void LoadFloat(const AssimpFunctions& ai, const aiMaterial* source, const char* key, float* out) {
    ai_real value;
    unsigned count = 1;
    if (ai.aiGetMaterialFloatArray(source, key, 0, 0, &value, &count) == AI_SUCCESS && count >= 1)
        *out = (float)value;
}

// ==== conversion =====================================================================================

// Records which scene meshes become model meshes; the vertex total of those.
int64_t NumberMeshes(const aiScene* scene) {
    // Sums in 64 bits, since each mesh's count is unsigned. Meshes with 10, 0 and 5 vertices and
    // then a null one give MeshIDs 0, -1, 1, -1 and return 15; with no usable mesh the result is
    // -1.
    int64_t total = 0;
    int next = 0;
    ModelImporter::MeshIDs.assign(scene->mNumMeshes, -1);
    for (unsigned i = 0; i < scene->mNumMeshes; i++) {
        const aiMesh* mesh = scene->mMeshes[i];
        if (mesh && mesh->mVertices && mesh->mNumVertices > 0) {
            ModelImporter::MeshIDs[i] = next++;
            total += mesh->mNumVertices;
        }
    }
    return next > 0 ? total : -1;
}

// Meshes are appended in scene order, skipping the -1 entries, so model->Meshes[MeshIDs[i]] is the
// mesh made from scene mesh i. The first mesh that fails stops the loop.
bool LoadMeshes(const aiScene* scene, IModel* model) {
    for (unsigned i = 0; i < scene->mNumMeshes; i++) {
        if (ModelImporter::MeshIDs[i] < 0)
            continue;
        Mesh* mesh = ModelImporter::LoadMesh(model, scene->mMeshes[i]);
        if (!mesh)
            return false;
        model->Meshes.push_back(mesh);
    }
    return true;
}

// Makes one skeleton per mesh that has bones, its SkeletonIndex being its place in the list. This
// must run after the root node and GlobalInverseMatrix exist, as LoadBones searches the one and
// keeps the other.
void LoadSkeletons(const aiScene* scene, IModel* model) {
    std::vector<Skeleton*> skeletons;
    for (unsigned i = 0; i < scene->mNumMeshes; i++) {
        int id = ModelImporter::MeshIDs[i];
        aiMesh* source = scene->mMeshes[i];
        if (id < 0 || source->mNumBones == 0 || !source->mBones)
            continue;
        Mesh* mesh = model->Meshes[(size_t)id];
        mesh->SkeletonIndex = (int32_t)skeletons.size();
        skeletons.push_back(ModelImporter::LoadBones(model, mesh, source));
    }
    model->BaseArmature->SetSkeletons(skeletons);
}

// Allocates every skeleton's skinned buffers before the armature is skinned; the first allocation
// that fails returns false without skinning.
bool SkinBindPose(IModel* model) {
    model->Pose();
    Armature* armature = model->BaseArmature;
    for (uint32_t s = 0; s < armature->NumSkeletons; s++) {
        if (!armature->Skeletons[s]->AllocateSkinned())
            return false;
    }
    model->SkinArmature(armature);
    return true;
}

void LoadAnimations(const aiScene* scene, IModel* model) {
    for (unsigned i = 0; i < scene->mNumAnimations; i++) {
        aiAnimation* source = scene->mAnimations[i];
        if (!source)
            continue;
        ModelAnim* animation = new ModelAnim();
        animation->Name = ImporterName(source->mName);
        animation->Skeletal = ModelImporter::LoadAnimation(model, animation, source);
        model->Animations.push_back(animation);
    }
}

// The armature exists before the tree is read, and a looping tree leaves RootNode null and fails
// the conversion. GlobalInverseMatrix, the inverse of the root's local transform, is set before
// LoadSkeletons because each skeleton takes it.
bool BuildArmature(const aiScene* scene, IModel* model) {
    model->BaseArmature = new Armature();
    model->BaseArmature->RootNode = ModelImporter::LoadNode(model, nullptr, scene->mRootNode);
    if (!model->BaseArmature->RootNode)
        return false;
    model->GlobalInverseMatrix = Matrix4x4::Create();
    Matrix4x4::Invert(model->GlobalInverseMatrix, model->BaseArmature->RootNode->LocalTransform);
    LoadSkeletons(scene, model);
    return SkinBindPose(model);
}

// What keeps a scene that assimp read from being converted, or null.
const char* SceneProblem(const aiScene* scene) {
    if (!scene->mRootNode)
        return "No root node";
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)
        return "Scene is incomplete";
    return nullptr;
}

// The scene as assimp makes it, or null (logged); the files must outlive
// it, and aiReleaseImport frees it. The model is read by its own name, so
// files named after it (an SMD's animation list, an MD5's animations) are
// looked for as such, not given the model's own bytes as reading from
// memory would.
const aiScene* Import(const AssimpFunctions& ai, ResourceIOSystem& files, const char* path, size_t length) {
    // The import here runs only after ModelImportTrial's copy has finished it with the same flags
    // and files. assimp's error text may be null or empty, hence the plain message. A scene with a
    // SceneProblem is released here, so the caller gets a usable scene or null.
    if (!ModelImportTrial::Passes(ai, files, path, length, ModelImporter::ImportFlags))
        return nullptr;
    const aiScene* scene = ai.aiImportFileEx(path, ModelImporter::ImportFlags, files.GetFileIO());
    if (!scene) {
        const char* error = ai.aiGetErrorString();
        if (error && *error)
            ImporterReport(LOG_ERROR, "Couldn't import %s: %s", path, error);
        else
            ImporterReport(LOG_ERROR, "Couldn't import %s", path);
        return nullptr;
    }
    if (const char* problem = SceneProblem(scene)) {
        ImporterReport(LOG_ERROR, "Couldn't import %s: %s", path, problem);
        ai.aiReleaseImport(scene);
        return nullptr;
    }
    return scene;
}

// The rest of the stream in a block of its own.
Buffer ReadAll(Stream* stream, size_t* length) {
    // A stream of 100 bytes at position 30 gives 70 bytes, and a position past the end gives 0.
    // One byte is still asked for, so an empty model is not taken for a failed allocation. A short
    // read also returns null, which Convert reports as out of memory.
    size_t end = stream->Length(), position = stream->Position();
    *length = position < end ? end - position : 0;
    Buffer buffer((uint8_t*)Memory::Malloc(*length ? *length : 1));
    if (buffer && stream->ReadBytes(buffer.get(), *length) != *length)
        buffer.reset();
    return buffer;
}

}  // namespace

// ==== the importer ===================================================================================

bool ModelImporter::Convert(IModel* model, Stream* stream, const char* path) {
    // buffer is declared before files, and the scene is released inside the if. So the scene goes
    // before the files it was read through, and the files go before the bytes they serve.
    size_t length = 0;
    Buffer buffer = ReadAll(stream, &length);
    if (!buffer) {
        Log::Print(LOG_ERROR, "Out of memory importing model %s!", path);
        return false;
    }
    const AssimpFunctions* ai = AssimpLibrary::Library.Get();
    if (!ai) {
        ImporterReport(LOG_ERROR, "Couldn't import %s: %s could not be loaded", path,
                       AssimpLibrary::Library.GetName());
        return false;
    }
    ParentDirectory = StringUtils::GetPath(path);
    bool converted = false;
    ResourceIOSystem files(path, buffer.get(), length, ParentDirectory);
    if (const aiScene* scene = Import(*ai, files, path, length)) {
        MeshIDs.clear();
        converted = DoConversion(scene, model);
        ai->aiReleaseImport(scene);
    }
    Memory::Free(ParentDirectory);
    ParentDirectory = nullptr;
    return converted;
}

bool ModelImporter::DoConversion(const aiScene* scene, IModel* model) {
    // The materials are read through the library.
    if (scene->mNumMeshes == 0 || !scene->mMeshes || !AssimpLibrary::Library.Get())
        return false;
    int64_t vertices = NumberMeshes(scene);
    if (vertices < 0)
        return false;
    if (vertices > INT32_MAX) {
        LoadingFile::Report(LOG_ERROR, "Model importer: Too many vertices (%lld)", (long long)vertices);
        return false;
    }
    model->FaceVertexCount = 3;
    model->VertexCount = (int32_t)vertices;
    for (unsigned i = 0; i < scene->mNumMaterials; i++) {
        if (scene->mMaterials && scene->mMaterials[i])
            model->AddUniqueMaterial(LoadMaterial(model, scene->mMaterials[i], i));
    }
    if (!LoadMeshes(scene, model) || !BuildArmature(scene, model)) {
        model->DiscardMaterials();
        return false;
    }
    LoadAnimations(scene, model);
    return true;
}

// VertexFlag records which optional arrays the source has. Two triangles, a line and a quad give
// three triangles and nine indices. More than INT32_MAX / 3 triangles is refused, as their index
// count would not fit int32_t.
Mesh* ModelImporter::LoadMesh(IModel* model, aiMesh* source) {
    Mesh* mesh = new Mesh();
    mesh->Name = ImporterName(source->mName);
    mesh->FrameCount = 1;
    mesh->VertexCount = (int32_t)source->mNumVertices;
    mesh->VertexFlag = (source->mNormals ? VertexType_Normal : 0) |
                       (source->mTextureCoords[0] ? VertexType_UV : 0) |
                       (source->mColors[0] ? VertexType_Color : 0);
    unsigned triangles = 0;
    for (unsigned f = 0; source->mFaces && f < source->mNumFaces; f++)
        triangles += IsTriangle(source->mFaces[f]) ? 1 : 0;
    mesh->VertexIndexCount = (int32_t)(triangles * 3);
    mesh->MaterialIndex = (int32_t)source->mMaterialIndex;
    if (triangles > INT32_MAX / 3 || !mesh->AllocateFrames() || !mesh->AllocateIndices()) {
        delete mesh;
        return nullptr;
    }
    CopyVertices(mesh, source);
    if (source->mFaces)
        CopyFaces(mesh, source);
    if (!mesh->CheckIndices()) {
        delete mesh;
        return nullptr;
    }
    // Only a mesh that passed CheckIndices is counted into the model's total.
    model->VertexIndexCount += mesh->VertexIndexCount;
    return mesh;
}

// The IModel is unused. A material without a name is called "Material" with its index, e.g.
// "Material 2". Only the first texture of each slot type is loaded, relative to ParentDirectory,
// and any colour or value the material lacks keeps its default.
Material* ModelImporter::LoadMaterial(IModel*, aiMaterial* source, unsigned index) {
    const AssimpFunctions& ai = *AssimpLibrary::Library.Get();
    aiString name;
    char* materialName;
    if (ai.aiGetMaterialString(source, AI_MATKEY_NAME, &name) == AI_SUCCESS)
        materialName = ImporterName(name);
    else
        materialName = StringUtils::Create("Material " + std::to_string(index));
    Material* material = Material::Create(materialName);

    for (const TextureSlot& slot : TextureSlots) {
        aiString path;
        if (ai.aiGetMaterialTexture(source, slot.Type, 0, &path, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr) == AI_SUCCESS)
            material->*slot.Field = Material::LoadForModel(path.C_Str(), ParentDirectory);
    }
    LoadColor(ai, source, "$clr.diffuse", material->ColorDiffuse);
    LoadColor(ai, source, "$clr.specular", material->ColorSpecular);
    LoadColor(ai, source, "$clr.ambient", material->ColorAmbient);
    LoadColor(ai, source, "$clr.emissive", material->ColorEmissive);
    LoadFloat(ai, source, "$mat.shininess", &material->Shininess);
    LoadFloat(ai, source, "$mat.shinpercent", &material->ShininessStrength);
    LoadFloat(ai, source, "$mat.opacity", &material->Opacity);
    return material;
}

// Walks the tree with an explicit stack rather than recursion, so a deep tree cannot exhaust the
// call stack. A node reached twice, through a loop or a child listed by two parents, deletes root
// and returns null. With root R holding A and B, and B also listing A, the walk fails at the
// second A. Null children are skipped.
ModelNode* ModelImporter::LoadNode(IModel* model, ModelNode* parent, const aiNode* source) {
    std::unordered_set<const aiNode*> seen;
    ModelNode* root = MakeImportedNode(model, parent, source);
    std::vector<std::pair<const aiNode*, ModelNode*>> pending = {{source, root}};
    seen.insert(source);
    while (!pending.empty()) {
        auto [from, node] = pending.back();
        pending.pop_back();
        for (unsigned i = 0; from->mChildren && i < from->mNumChildren; i++) {
            const aiNode* child = from->mChildren[i];
            if (!child)
                continue;
            if (!seen.insert(child).second) {
                LoadingFile::Report(LOG_ERROR, "Model importer: Node \"%s\" appears twice in the tree",
                                    child->mName.C_Str());
                delete root;
                return nullptr;
            }
            node->Children.push_back(MakeImportedNode(model, node, child));
            pending.push_back({child, node->Children.back()});
        }
    }
    return root;
}
