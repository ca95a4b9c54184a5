// Rich presence: a status line (details, state, image, party size, start
// time) reported to a running chat client through its rich-presence
// library, loaded at run time. Without the library every call does nothing.
#ifndef QUERN_CORE_DISCORD_H
#define QUERN_CORE_DISCORD_H

#include "Prelude.h"

class Discord {
public:
    // True from a successful Init until Dispose.
    static bool Initialized;
    // The shared library Init loads, by the platform's naming.
    static const char* LibraryName;

    // Loads the library, starts it with the application id and sends an
    // empty presence; leaves Initialized false when the library or one of
    // its four entry points is missing.
    static void Init(const char* applicationId, const char* optionalSteamId);

    // Each sends a presence holding the given values, every other field
    // empty; nothing happens unless initialised.
    static void UpdatePresence(const char* details);
    static void UpdatePresence(const char* details, const char* state);
    static void UpdatePresence(const char* details, const char* state, const char* imageKey);
    static void UpdatePresence(const char* details, const char* state, const char* imageKey, int64_t startTime);
    static void UpdatePresence(const char* details, const char* state, const char* imageKey, int partySize,
                               int partyMax);
    static void UpdatePresence(const char* details, const char* state, const char* imageKey, int partySize,
                               int partyMax, int64_t startTime);

    // Shuts the library down and unloads it.
    static void Dispose();
};

#endif
