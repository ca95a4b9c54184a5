#include "Prelude.h"

#include "script/ScriptManager.h"

bool ScriptManager::LoadAllClasses = false;
