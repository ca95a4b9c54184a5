/*
 * Initialisation always succeeds, yet every resource is reported absent and none loads; disposal
 * does nothing.
 */
#include "Prelude.h"

#include "core/ResourceManager.h"

bool ResourceManager::Init(const char*) {
    return true;
}

bool ResourceManager::ResourceExists(const char*) {
    return false;
}

bool ResourceManager::LoadResource(const char*, unsigned char**, unsigned*) {
    return false;
}

void ResourceManager::Dispose() {}
