// One entry of the scene's resource lists: scripts address a resource by
// its entry's index, and a null entry is a free slot.
#ifndef QUERN_SCENE_RESOURCE_TYPE_H
#define QUERN_SCENE_RESOURCE_TYPE_H

#include "Prelude.h"

#include <string>

class IModel;
class ISound;
class ISprite;
class Image;
class MediaSource;

// Unload scopes of resources.
enum {
    SCOPE_SCENE = 0,
    SCOPE_GAME = 1,
};

struct ResourceType {
    // CRC-32 of the resource name as the script wrote it (for fonts,
    // continued over the pixel size).
    uint32_t FilenameHash = 0;
    union {
        void* AsPointer = nullptr;
        Image* AsImage;
        ISprite* AsSprite;
        ISound* AsSound;
        IModel* AsModel;
        MediaSource* AsMedia;
    };
    int UnloadPolicy = 0;
    // The name itself: two names of one CRC are still two resources.
    std::string Filename;
};

#endif
