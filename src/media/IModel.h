// A loaded 3D model: meshes, the materials they use, animations, and for
// skeletal models the node tree with its skeletons (the base armature) and
// the pose instances scripts make of it (armatures).
//
// Two kinds, fixed at load by UseVertexAnimation: vertex-animated models
// (own format, MD3, RSDK) store every frame of every mesh and have no nodes;
// skeletal models (imported) have one frame per mesh, and bones skin it on
// the CPU. Geometry is 16.16 fixed point. Matrices hold the translation in
// elements 3, 7 and 11 and transform points as columns, so
// Matrix4x4::Multiply(out, a, b) applies a first and then b.
#ifndef QUERN_MEDIA_IMODEL_H
#define QUERN_MEDIA_IMODEL_H

#include "Prelude.h"

#include <vector>

#include "core/math/Vector.h"

class Armature;
class Material;
class Matrix4x4;
class Mesh;
class ModelAnim;
class ModelNode;
class NodeAnim;
class SkeletalAnim;
class Stream;

class IModel {
public:
    // Owned.
    std::vector<Mesh*> Meshes;
    int32_t VertexCount = 0;
    int32_t VertexIndexCount = 0;
    // Vertices per face: 3, or what an RSDK model says.
    uint8_t FaceVertexCount = 0;
    // Not owned: a material lives as long as its script object.
    std::vector<Material*> Materials;
    // Owned.
    std::vector<ModelAnim*> Animations;
    // Owned; a deleted armature leaves a null slot so the others keep their
    // indices.
    std::vector<Armature*> ArmatureList;
    bool UseVertexAnimation = false;
    // Owned; null for vertex-animated models.
    Armature* BaseArmature = nullptr;
    // Owned: the inverse of the root's local transform (imported models).
    Matrix4x4* GlobalInverseMatrix = nullptr;

    IModel() = default;
    // Loads the resource at path; whether it loaded is not reported.
    explicit IModel(const char* path);
    ~IModel();
    IModel(const IModel&) = delete;
    IModel& operator=(const IModel&) = delete;

    // Fills the empty model by the first reader whose magic the stream
    // has: own format, MD3, RSDK, else assimp. False (logged) on failure;
    // the model may then hold part of the file and is only fit to delete.
    bool Load(Stream* stream, const char* path);
    // The big-endian 32-bit value at the stream's position, which is kept
    // (0 for a stream too short to hold one).
    static uint32_t PeekMagic(Stream* stream);

    // ---- materials ----
    // Index of the first material named name (exactly); -1 for none or null.
    int FindMaterial(const char* name) const;
    bool HasMaterials() const;
    // Replaces the material of the same name, if any, else appends.
    int AddMaterial(Material* material);
    // Appends, renaming while the name is taken: wood, wood_copy, ...
    int AddUniqueMaterial(Material* material);
    // For a reader that gives up: deletes the materials it made (their
    // script objects then stand for nothing) and empties the list.
    void DiscardMaterials();

    // ---- animations and armatures ----
    // Index of the first animation named name (exactly); -1 for none.
    int GetAnimationIndex(const char* name) const;
    bool HasBones() const;
    // A new armature in the bind pose, in the first free slot; -1 for a
    // vertex-animated model (or when memory runs out).
    int NewArmature();
    // Frees the armature in the slot and leaves it empty; any index past the
    // list is ignored.
    void DeleteArmature(uint32_t index);
    // Frees meshes, animations, armatures and the global inverse; the
    // materials belong to their script objects.
    void Dispose();

    // ---- animation and skinning (IModelAnimation.cpp) ----
    // Frames are 24.8: the key frame above, 255ths of the way to the next
    // below.
    static uint32_t GetKeyFrame(uint32_t frame);
    // The 16.16 fraction of the low 8 bits: 0 for 0, 65536 for 255.
    static int64_t GetInBetween(uint32_t frame);
    // The geometry of a vertex-animated mesh at the frame: stored buffers at
    // an exact frame, the mesh's blend buffers between two (texture
    // coordinates are never blended). Outputs are null for buffers the mesh
    // lacks, and for all three when the blend buffers cannot be had.
    void DoVertexFrameInterpolation(Mesh* mesh, ModelAnim* animation, uint32_t frame, Vector3** positions,
                                    Vector3** normals, Vector2** uvs);
    // The channel's local transform at the frame.
    static void UpdateChannel(Matrix4x4* out, NodeAnim* channel, uint32_t frame);
    // Sets the transforms of the node and its subtree from the animation.
    void AnimateNode(ModelNode* node, SkeletalAnim* animation, uint32_t frame, Matrix4x4* parent);
    // The base armature's global transforms from its current transforms.
    void Pose();
    // The armature's nodes from the animation; no skinning.
    void Pose(Armature* armature, SkeletalAnim* animation, uint32_t frame);
    // Poses and skins the armature (null: the base) from a node animation;
    // a vertex animation does nothing here (it applies when drawn).
    void Animate(Armature* armature, ModelAnim* animation, uint32_t frame);
    // The base armature with the animation at index, clamped to the last.
    void Animate(uint16_t animation, uint32_t frame);
    // Skins every skeleton of the armature from its bones' node transforms.
    void SkinArmature(Armature* armature);
};

#endif
