// What the importer's two source files share. Includes assimp's headers:
// only those files include this one.
#ifndef QUERN_MEDIA_MODEL_IMPORTER_SHARED_H
#define QUERN_MEDIA_MODEL_IMPORTER_SHARED_H

#include "Prelude.h"

#include <assimp/scene.h>

class IModel;
class Matrix4x4;
class ModelNode;

// Logs "Model importer: " and the formatted message (at most 1023 bytes).
void ImporterReport(int level, const char* format, ...) QUERN_PRINTF(2, 3);
// A new string of at most 1023 bytes of the name.
char* ImporterName(const aiString& name);
// A new matrix of the 16 floats in assimp's storage order (a1 a2 ... d4).
Matrix4x4* ImporterMatrix(const aiMatrix4x4& source);
// The node alone (no children): its transforms and the model meshes that
// its scene meshes became.
ModelNode* MakeImportedNode(IModel* model, ModelNode* parent, const aiNode* source);

#endif
