// The standard library's named constants: engine enumerations, limits and
// flags that scripts use by name. Compiled scripts may hold the values folded
// in, so every value here is fixed for good.
//
// Each Link function registers the groups that follow one class in the
// library's order, as global constants (ScriptManager::Constants).
#ifndef QUERN_STDLIB_SCRIPT_CONSTANTS_H
#define QUERN_STDLIB_SCRIPT_CONSTANTS_H

#include "Prelude.h"

class ScriptConstants {
public:
    static void LinkApplication();
    static void LinkController();
    static void LinkDate();
    static void LinkDevice();
    static void LinkDraw();
    static void LinkGeometry();
    static void LinkInput();
    static void LinkInstance();
    static void LinkResources();
    static void LinkScene();
    static void LinkScene3D();
    static void LinkStream();
    static void LinkTileCollision();
    // The groups that belong to no single class, registered after the last one.
    static void LinkGlobals();
};

#endif
