// One tile layer of the scene.
#ifndef QUERN_SCENE_SCENE_LAYER_H
#define QUERN_SCENE_SCENE_LAYER_H

#include "Prelude.h"

template <typename T>
class HashMap;
struct VMValue;

// The name and size so far; tiles, scrolling and drawing state come with
// the scene readers.
class SceneLayer {
public:
    char Name[50] = {};
    bool Visible = true;
    int Width = 0;
    int Height = 0;
    // Properties from the scene file by name hash; their values are
    // collector roots. Null when the layer has none.
    HashMap<VMValue>* Properties = nullptr;
};

#endif
