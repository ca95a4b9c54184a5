// A loaded 3D model. Only the material list exists so far: the script
// runtime reaches the materials' script objects through it. Meshes,
// animations and the readers come with the model formats.
#ifndef QUERN_MEDIA_IMODEL_H
#define QUERN_MEDIA_IMODEL_H

#include "Prelude.h"

#include <vector>

class Material;

class IModel {
public:
    // Not owned: a material lives as long as its script object.
    std::vector<Material*> Materials;
};

#endif
