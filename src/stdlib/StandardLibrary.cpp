#include "Prelude.h"

#include "stdlib/StandardLibrary.h"

// The native classes and functions are registered here as they are built.
void StandardLibrary::Link() {}
