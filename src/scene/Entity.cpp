#include "Prelude.h"

#include "scene/Entity.h"

#include "media/ISprite.h"
#include "scene/Scene.h"

// ==== motion =====================================================================================

void Entity::ApplyMotion() {
    YSpeed += Gravity;
    X += XSpeed;
    Y += YSpeed;
}

// ==== animation ==================================================================================

namespace {

const Animation* FindAnimation(const ISprite* sprite, int animation) {
    if (!sprite || animation < 0 || (size_t)animation >= sprite->Animations.size())
        return nullptr;
    return &sprite->Animations[(size_t)animation];
}

}  // namespace

void Entity::SetAnimation(int animation, int frame) {
    if (animation == CurrentAnimation)
        return;
    ResetAnimation(animation, frame);
}

void Entity::ResetAnimation(int animation, int frame) {
    const Animation* found = FindAnimation(Scene::GetSprite(Sprite), animation);
    if (!found || frame < 0 || (size_t)frame >= found->Frames.size())
        return;
    CurrentAnimation = animation;
    CurrentFrameCount = (int)found->Frames.size();
    CurrentFrame = frame;
    AnimationTimer = 0.0f;
    AnimationFrameDuration = found->Frames[(size_t)frame].Duration;
    AnimationSpeed = (float)found->AnimationSpeed;
    AnimationLoopIndex = found->FrameToLoop;
}

// The excess time of a step is dropped, and the next frame's duration is
// read after OnAnimationFinish, which may change the animation or sprite.
void Entity::Animate() {
    if (!FindAnimation(Scene::GetSprite(Sprite), CurrentAnimation))
        return;
    if ((float)AnimationFrameDuration - AnimationTimer <= 0.0f) {
        AnimationTimer = 0.0f;
        return;
    }
    AnimationTimer += AnimationSpeed * AnimationSpeedMult + (float)AnimationSpeedAdd;
    if (AnimationTimer < (float)AnimationFrameDuration)
        return;

    CurrentFrame++;
    if (CurrentFrame >= CurrentFrameCount) {
        CurrentFrame = AnimationLoopIndex;
        OnAnimationFinish();
    }
    AnimationTimer = 0.0f;
    AnimationFrameDuration = 1;
    const Animation* now = FindAnimation(Scene::GetSprite(Sprite), CurrentAnimation);
    if (now && CurrentFrame >= 0 && CurrentFrame < CurrentFrameCount && (size_t)CurrentFrame < now->Frames.size())
        AnimationFrameDuration = now->Frames[(size_t)CurrentFrame].Duration;
}

// ==== copying ====================================================================================

void Entity::CopyFields(Entity* destination) {
    Entity kept = *destination;
    *destination = *this;
    destination->Created = kept.Created;
    destination->PostCreated = kept.PostCreated;
    destination->Direction = kept.Direction;
    destination->TileCollisions = kept.TileCollisions;
    destination->PrevEntity = kept.PrevEntity;
    destination->NextEntity = kept.NextEntity;
    destination->List = kept.List;
    destination->PrevEntityInList = kept.PrevEntityInList;
    destination->NextEntityInList = kept.NextEntityInList;
    destination->PrevSceneEntity = kept.PrevSceneEntity;
    destination->NextSceneEntity = kept.NextSceneEntity;
}

void Entity::Copy(Entity* destination) {
    if (destination->List != List) {
        if (destination->List)
            destination->List->Remove(destination);
        if (List)
            List->Add(destination);
        destination->List = List;
    }
    for (int i = 0; Scene::PriorityLists && i < Scene::PriorityPerLayer; i++) {
        DrawGroupList& group = Scene::PriorityLists[i];
        if (group.Contains(this)) {
            if (!group.Contains(destination))
                group.Add(destination);
        }
        else {
            group.Remove(destination);
        }
    }
    CopyFields(destination);
}
