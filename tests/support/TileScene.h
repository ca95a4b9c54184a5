// What the tile-layer tests put in the scene, released again.
#ifndef QUERN_TESTS_TILE_SCENE_H
#define QUERN_TESTS_TILE_SCENE_H

class SceneLayer;

// Frees the layer's blocks and the collision planes, and empties the
// collision planes and the tile sprite entries of the scene.
void ReleaseTileScene(SceneLayer* layer);

#endif
