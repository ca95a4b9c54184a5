/*
 * Loads the rich-presence shared library at run time through SDL and forwards status updates to
 * it. Load stores the handle and the four resolved entry points in s_RPC, and keeps none of them
 * unless all four resolve. Initialized gates every call into s_RPC, so nothing reaches the library
 * after a failed load or after Dispose. Every UpdatePresence overload builds a zeroed presence and
 * sends it through Send, which also marks it as an instance.
 */
#include "Prelude.h"

#include "core/Discord.h"

#include <SDL2/SDL.h>

#include "core/DiscordRPC.h"

bool Discord::Initialized = false;
const char* Discord::LibraryName = "libdiscord-rpc.so";

namespace {

// Every field is null unless Load resolved all four entry points.
struct Library {
    void* Handle;
    DiscordInitializeFunction Initialize;
    DiscordUpdatePresenceFunction UpdatePresence;
    DiscordClearPresenceFunction ClearPresence;
    DiscordShutdownFunction Shutdown;
};

Library s_RPC;

template <typename F>
bool Resolve(F* function, const char* name) {
    *function = (F)SDL_LoadFunction(s_RPC.Handle, name);
    return *function != nullptr;
}

bool Load(const char* name) {
    s_RPC = {};
    s_RPC.Handle = SDL_LoadObject(name);
    if (!s_RPC.Handle)
        return false;
    // The && chain stops at the first missing symbol.
    if (Resolve(&s_RPC.Initialize, "Discord_Initialize") &&
        Resolve(&s_RPC.UpdatePresence, "Discord_UpdatePresence") &&
        Resolve(&s_RPC.ClearPresence, "Discord_ClearPresence") && Resolve(&s_RPC.Shutdown, "Discord_Shutdown"))
        return true;
    // A partial load is released and zeroed, so no pointer into the unloaded object remains.
    SDL_UnloadObject(s_RPC.Handle);
    s_RPC = {};
    return false;
}

// Sends the presence with the instance flag set, when initialised.
void Send(DiscordRichPresence& presence) {
    if (!Discord::Initialized)
        return;
    presence.instance = 1;
    s_RPC.UpdatePresence(&presence);
}

}  // namespace

void Discord::Init(const char* applicationId, const char* optionalSteamId) {
    // A second start first ends the first, so its library is not left loaded.
    Dispose();
    if (!Load(LibraryName))
        return;
    DiscordEventHandlers handlers = {};
    // The zeroed handlers register no callbacks; 1 is passed as the autoRegister argument.
    s_RPC.Initialize(applicationId, &handlers, 1, optionalSteamId);
    Initialized = true;
    DiscordRichPresence presence = {};
    // Set Initialized first, because Send does nothing until it is true.
    Send(presence);
}

void Discord::UpdatePresence(const char* details) {
    UpdatePresence(details, nullptr, nullptr, 0, 0, 0);
}

void Discord::UpdatePresence(const char* details, const char* state) {
    UpdatePresence(details, state, nullptr, 0, 0, 0);
}

void Discord::UpdatePresence(const char* details, const char* state, const char* imageKey) {
    UpdatePresence(details, state, imageKey, 0, 0, 0);
}

void Discord::UpdatePresence(const char* details, const char* state, const char* imageKey, int64_t startTime) {
    UpdatePresence(details, state, imageKey, 0, 0, startTime);
}

void Discord::UpdatePresence(const char* details, const char* state, const char* imageKey, int partySize,
                             int partyMax) {
    UpdatePresence(details, state, imageKey, partySize, partyMax, 0);
}

void Discord::UpdatePresence(const char* details, const char* state, const char* imageKey, int partySize,
                             int partyMax, int64_t startTime) {
    // Zero-filling leaves every unset string null and every unset number 0.
    DiscordRichPresence presence = {};
    presence.details = details;
    presence.state = state;
    presence.largeImageKey = imageKey;
    presence.partySize = partySize;
    presence.partyMax = partyMax;
    presence.startTimestamp = startTime;
    Send(presence);
}

void Discord::Dispose() {
    if (!Initialized)
        return;
    s_RPC.Shutdown();
    SDL_UnloadObject(s_RPC.Handle);
    s_RPC = {};
    // Later updates must not call into the unloaded library.
    Initialized = false;
}
