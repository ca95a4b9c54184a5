// A model's animations: frame ranges of vertex-animated models, and node
// animations (one channel of keys per animated node) of skeletal ones.
#ifndef QUERN_MEDIA_MODEL_ANIM_H
#define QUERN_MEDIA_MODEL_ANIM_H

#include "Prelude.h"

#include <vector>

#include "core/math/Vector.h"

template <typename T>
class HashMap;
class SkeletalAnim;

struct AnimVectorKey {
    // Kept from the file; keys are addressed by frame number, not time.
    double Time;
    Vector3 Value;
};

struct AnimQuaternionKey {
    double Time;
    // x, y, z, w with w the scalar part, 16.16.
    Vector4 Value;
};

// The keys of one animated node.
class NodeAnim {
public:
    // Owned (Memory).
    char* NodeName = nullptr;
    std::vector<AnimVectorKey> PositionKeys;
    std::vector<AnimQuaternionKey> RotationKeys;
    std::vector<AnimVectorKey> ScalingKeys;
    uint32_t NumPositionKeys = 0;
    uint32_t NumRotationKeys = 0;
    uint32_t NumScalingKeys = 0;
    // Behaviour outside the keys as the file gives it (1 to 3, else 0);
    // stored, not used.
    int32_t PostState = 0;
    int32_t PreState = 0;

    NodeAnim() = default;
    ~NodeAnim();
    NodeAnim(const NodeAnim&) = delete;
    NodeAnim& operator=(const NodeAnim&) = delete;
};

class ModelAnim {
public:
    // Owned (Memory).
    char* Name = nullptr;
    // Vertex animation: the first frame and the number of frames. For a
    // node animation the length is in the file's ticks.
    uint32_t StartFrame = 0;
    uint32_t Length = 0;
    // Owned; null for vertex animation.
    SkeletalAnim* Skeletal = nullptr;

    ModelAnim() = default;
    ~ModelAnim();
    ModelAnim(const ModelAnim&) = delete;
    ModelAnim& operator=(const ModelAnim&) = delete;
};

class SkeletalAnim {
public:
    ModelAnim* ParentAnim = nullptr;
    // Owned.
    std::vector<NodeAnim*> Channels;
    // Owned; channels by the Murmur hash of their node name (a later channel
    // of the same node wins here; both stay in Channels).
    HashMap<NodeAnim*>* NodeLookup = nullptr;
    // Frames at 60 per second.
    int32_t Length = 0;
    // ceil(the file's duration + 1), in ticks.
    double Duration = 0.0;
    // The file's rate, 24 when it gives none.
    double TicksPerSecond = 0.0;

    SkeletalAnim() = default;
    ~SkeletalAnim();
    SkeletalAnim(const SkeletalAnim&) = delete;
    SkeletalAnim& operator=(const SkeletalAnim&) = delete;
};

#endif
