// One entry of the scene's resource lists: scripts address a resource by
// its entry's index, and a null entry is a free slot.
#ifndef QUERN_SCENE_RESOURCE_TYPE_H
#define QUERN_SCENE_RESOURCE_TYPE_H

#include "Prelude.h"

class IModel;
class ISprite;
class Image;

struct ResourceType {
    // CRC-32 of the resource name as the script wrote it.
    uint32_t FilenameHash = 0;
    union {
        void* AsPointer = nullptr;
        Image* AsImage;
        ISprite* AsSprite;
        IModel* AsModel;
    };
    int UnloadPolicy = 0;
};

#endif
