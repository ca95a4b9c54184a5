// Imports every 3D format that assimp reads into a skeletal IModel: meshes
// of one frame, the node tree, a skeleton per mesh with bones (skinned on
// the CPU), and node animations. assimp parses, triangulates and makes
// normals; this only translates its scene into the engine's structures.
//
// The files a model names beside itself are read through the resource layer
// (ResourceIOSystem). assimp is opened on the first import (AssimpLibrary);
// its headers stay out of this one.
#ifndef QUERN_MEDIA_MODEL_IMPORTER_H
#define QUERN_MEDIA_MODEL_IMPORTER_H

#include "Prelude.h"

#include <vector>

struct aiAnimation;
struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;
class IModel;
class Material;
class Mesh;
class ModelAnim;
class ModelNode;
class SkeletalAnim;
class Skeleton;
class Stream;

class ModelImporter {
public:
    // Per scene mesh, the index of the model mesh made from it, or -1 for a
    // mesh without vertices. Left filled after an import.
    static std::vector<int> MeshIDs;
    // The folder of the model's path during an import, or null.
    static char* ParentDirectory;
    // What is asked of assimp: tangents, joined vertices, triangles, flat
    // normals where the file has none, meshes split by primitive type,
    // texture coordinates from mappings, and the left-handed conversion.
    static const unsigned PostProcessFlags = 0x0184802F;
    // The steps above behind assimp's validation of the scene it read (0x400),
    // which runs first: without it a damaged file's out-of-range indices
    // reach the other steps and crash inside assimp.
    static const unsigned ImportFlags = PostProcessFlags | 0x400;

    // Imports the rest of the stream into the empty model; path gives the
    // format hint (its extension), the texture folder and the messages.
    static bool Convert(IModel* model, Stream* stream, const char* path);
    static bool DoConversion(const aiScene* scene, IModel* model);
    // Null (logged) for a mesh with an index outside its vertices.
    static Mesh* LoadMesh(IModel* model, aiMesh* mesh);
    static Material* LoadMaterial(IModel* model, aiMaterial* material, unsigned index);
    static Skeleton* LoadBones(IModel* model, Mesh* mesh, aiMesh* source);
    // The node and its subtree; null (logged) for a tree that loops.
    static ModelNode* LoadNode(IModel* model, ModelNode* parent, const aiNode* node);
    static SkeletalAnim* LoadAnimation(IModel* model, ModelAnim* animation, aiAnimation* source);
};

#endif
