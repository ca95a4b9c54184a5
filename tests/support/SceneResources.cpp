/*
 * Deletes what tests placed in the Scene's static sprite, image, texture and animator lists, then
 * empties all four lists.
 */
#include "support/SceneResources.h"

#include "media/Image.h"
#include "render/GameTexture.h"
#include "render/ISprite.h"
#include "scene/Animator.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"

void FreeSceneResources() {
    for (ResourceType* entry : Scene::SpriteList) {
        // A null entry is allowed: its inner object is reached only when the entry exists, and
        // deleting the null entry does nothing.
        if (entry)
            delete entry->AsSprite;
        delete entry;
    }
    for (ResourceType* entry : Scene::ImageList) {
        if (entry)
            delete entry->AsImage;
        delete entry;
    }
    for (GameTexture* texture : Scene::TextureList)
        delete texture;
    for (Animator* animator : Scene::AnimatorList)
        delete animator;
    // The lists are cleared after deleting so they hold no dangling pointers for the next test.
    Scene::SpriteList.clear();
    Scene::ImageList.clear();
    Scene::TextureList.clear();
    Scene::AnimatorList.clear();
}
