/*
 * Disposes a tile layer, frees each tile config in Scene::TileCfg with Memory::Free, and empties
 * that list along with Scene::TileSpriteInfos.
 */
#include "support/TileScene.h"

#include "core/Memory.h"
#include "render/TileConfig.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"

void ReleaseTileScene(SceneLayer* layer) {
    layer->Dispose();
    for (TileConfig* plane : Scene::TileCfg)
        Memory::Free(plane);
    Scene::TileCfg.clear();
    Scene::TileSpriteInfos.clear();
}
