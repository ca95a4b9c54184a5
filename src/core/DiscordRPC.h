/* The records and entry points of the rich-presence library, which the
 * engine loads at run time. Plain C: the library and its test stand-in share
 * it. */
#ifndef QUERN_CORE_DISCORD_RPC_H
#define QUERN_CORE_DISCORD_RPC_H

#include <stdint.h>

typedef struct DiscordUser {
    const char* userId;
    const char* username;
    const char* discriminator;
    const char* avatar;
} DiscordUser;

/* Callbacks the library may call. A zeroed record, as Discord::Init passes, registers none of
   them. */
typedef struct DiscordEventHandlers {
    void (*ready)(const DiscordUser* request);
    void (*disconnected)(int errorCode, const char* message);
    void (*errored)(int errorCode, const char* message);
    void (*joinGame)(const char* joinSecret);
    void (*spectateGame)(const char* spectateSecret);
    void (*joinRequest)(const DiscordUser* request);
} DiscordEventHandlers;

/* Callers zero this record and set only the fields they send, so unset strings stay null. */
typedef struct DiscordRichPresence {
    const char* state;
    const char* details;
    int64_t startTimestamp;
    int64_t endTimestamp;
    const char* largeImageKey;
    const char* largeImageText;
    const char* smallImageKey;
    const char* smallImageText;
    const char* partyId;
    int partySize;
    int partyMax;
    const char* matchSecret;
    const char* joinSecret;
    const char* spectateSecret;
    /* Send sets this to 1 on every update. */
    int8_t instance;
} DiscordRichPresence;

/* The four entry points are resolved by name at run time. The records above are passed by pointer,
   so their field order and types must match the library's. */
typedef void (*DiscordInitializeFunction)(const char* applicationId, DiscordEventHandlers* handlers,
                                          int autoRegister, const char* optionalSteamId);
typedef void (*DiscordUpdatePresenceFunction)(const DiscordRichPresence* presence);
typedef void (*DiscordClearPresenceFunction)(void);
typedef void (*DiscordShutdownFunction)(void);

#endif
