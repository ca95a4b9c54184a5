/*
 * Init has an empty body: nothing is built or seeded here.
 */
#include "Prelude.h"

#include "core/Math.h"

void Math::Init() {}
