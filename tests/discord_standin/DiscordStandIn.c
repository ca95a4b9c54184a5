/* A stand-in for the rich-presence library: each entry point appends a line
 * describing its call and arguments to a log that StandIn_Calls returns. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/DiscordRPC.h"

#define EXPORT __attribute__((visibility("default")))

/* Calls holds every call made since the library was loaded as one NUL-terminated log; static
   storage starts zeroed, so the log starts empty, and once its 16384 bytes are used up, later
   entries are cut short or dropped. */
static char Calls[16384];

/* Record finds the end of the log with strlen and formats in place, passing only the room left so
   the log stays NUL-terminated. */
static void Record(const char* format, ...) {
    size_t used = strlen(Calls);
    va_list args;
    va_start(args, format);
    vsnprintf(Calls + used, sizeof Calls - used, format, args);
    va_end(args);
}

/* A text field: quoted, or "-" for null. */
static const char* Text(const char* text, char* buffer, size_t size) {
    /* Strings longer than the buffer lose their tail and closing quote to snprintf's truncation. */
    if (!text)
        return "-";
    snprintf(buffer, size, "\"%s\"", text);
    return buffer;
}

EXPORT const char* StandIn_Calls(void) {
    return Calls;
}

EXPORT void Discord_Initialize(const char* applicationId, DiscordEventHandlers* handlers, int autoRegister,
                               const char* optionalSteamId) {
    /* A zero-initialised handler set, so "empty" means every byte matches an all-zero struct and
       "set" means any field differs. */
    static const DiscordEventHandlers none;
    char id[160], steam[160];
    const char* kind = !handlers ? "null" : memcmp(handlers, &none, sizeof none) == 0 ? "empty" : "set";
    Record("Initialize %s handlers=%s autoRegister=%d steam=%s\n", Text(applicationId, id, sizeof id), kind,
           autoRegister, Text(optionalSteamId, steam, sizeof steam));
}

EXPORT void Discord_UpdatePresence(const DiscordRichPresence* p) {
    /* One scratch buffer per text field, because all ten Text results must stay valid until Record
       formats them; a shared buffer would make every field read as the last one written. */
    char t[10][160];
    Record("UpdatePresence state=%s details=%s start=%lld end=%lld large=%s largeText=%s small=%s smallText=%s "
           "party=%s size=%d max=%d match=%s join=%s spectate=%s instance=%d\n",
           Text(p->state, t[0], 160), Text(p->details, t[1], 160), (long long)p->startTimestamp,
           (long long)p->endTimestamp, Text(p->largeImageKey, t[2], 160), Text(p->largeImageText, t[3], 160),
           Text(p->smallImageKey, t[4], 160), Text(p->smallImageText, t[5], 160), Text(p->partyId, t[6], 160),
           p->partySize, p->partyMax, Text(p->matchSecret, t[7], 160), Text(p->joinSecret, t[8], 160),
           Text(p->spectateSecret, t[9], 160), p->instance);
}

#ifndef STANDIN_WITHOUT_CLEAR_PRESENCE
/* Left out when STANDIN_WITHOUT_CLEAR_PRESENCE is defined, so the library then exports no
   Discord_ClearPresence symbol. */
EXPORT void Discord_ClearPresence(void) {
    Record("ClearPresence\n");
}
#endif

EXPORT void Discord_Shutdown(void) {
    Record("Shutdown\n");
}
