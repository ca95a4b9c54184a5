// A two-way map with unique keys in each direction. Text keys (const char*)
// are compared by their characters, not their addresses.
#ifndef QUERN_CORE_HASH_BIJECTIVE_MAP_H
#define QUERN_CORE_HASH_BIJECTIVE_MAP_H

#include "Prelude.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>
#include <unordered_map>

template <typename T>
struct BijectiveKeyTraits {
    using Hash = std::hash<T>;
    using Equal = std::equal_to<T>;
};

template <>
struct BijectiveKeyTraits<const char*> {
    struct Hash {
        size_t operator()(const char* text) const { return std::hash<std::string_view>()(text); }
    };
    struct Equal {
        bool operator()(const char* a, const char* b) const { return strcmp(a, b) == 0; }
    };
};

template <typename Left, typename Right>
class BijectiveMap {
public:
    // Enters both directions; a direction whose key is already present keeps
    // its earlier entry.
    void Put(Left left, Right right) {
        forward.emplace(left, right);
        backward.emplace(right, left);
    }

    bool GetRight(Left left, Right* out) const {
        auto found = forward.find(left);
        if (found == forward.end())
            return false;
        *out = found->second;
        return true;
    }

    bool GetLeft(Right right, Left* out) const {
        auto found = backward.find(right);
        if (found == backward.end())
            return false;
        *out = found->second;
        return true;
    }

    size_t Size() const { return forward.size(); }

private:
    std::unordered_map<Left, Right, typename BijectiveKeyTraits<Left>::Hash,
                       typename BijectiveKeyTraits<Left>::Equal>
        forward;
    std::unordered_map<Right, Left, typename BijectiveKeyTraits<Right>::Hash,
                       typename BijectiveKeyTraits<Right>::Equal>
        backward;
};

#endif
