// Integer and floating math, trigonometric tables and random numbers.
#ifndef QUERN_CORE_MATH_H
#define QUERN_CORE_MATH_H

#include "Prelude.h"

class Math {
public:
    // Builds the lookup tables and seeds the random sources.
    static void Init();
};

#endif
