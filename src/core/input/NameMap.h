// The two-way name tables of keys, controller buttons and axes.
#ifndef QUERN_CORE_INPUT_NAME_MAP_H
#define QUERN_CORE_INPUT_NAME_MAP_H

#include "Prelude.h"

#include "core/hash/BijectiveMap.h"

class NameMap {
public:
    // Key ids are 16-bit here, so "no key" (-1) is held as 65535.
    static BijectiveMap<const char*, uint16_t>* Keys;
    static BijectiveMap<const char*, uint8_t>* Buttons;
    static BijectiveMap<const char*, uint8_t>* Axes;
};

#endif
