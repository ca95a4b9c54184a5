// Frees what a test put into the scene's resource lists, which the scene
// itself would free by unload scope.
#ifndef QUERN_TESTS_SCENE_RESOURCES_H
#define QUERN_TESTS_SCENE_RESOURCES_H

// Deletes every sprite, image, texture and animator entry and empties the
// lists.
void FreeSceneResources();

#endif
