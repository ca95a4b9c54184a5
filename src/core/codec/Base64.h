// Standard Base64 ("A-Z a-z 0-9 + /" with "=" padding), as the WebSocket
// handshake uses it for its keys.
#ifndef QUERN_CORE_CODEC_BASE64_H
#define QUERN_CORE_CODEC_BASE64_H

#include "Prelude.h"

// Encodes one 3-byte group into 4 characters (no terminator).
void base64_encode_triple(const unsigned char triple[3], char result[4]);
// Writes the padded encoding and a terminating 0. False, writing nothing,
// unless outSize - 1 is at least 4 per started 3-byte group.
bool base64_encode(const unsigned char* in, unsigned inLength, char* out, unsigned outSize);
// 0-63 for a character of the alphabet, -1 otherwise ("=" included).
int base64_char_value(char c);
// Decodes 4 characters into 3 bytes, or 2 when the last is "=", or 1 when
// the last two are. Returns that count; 0 for an invalid character or a
// "=" anywhere else.
int base64_decode_triple(const char quad[4], unsigned char* out);
// Decodes text, skipping characters that are neither in the alphabet nor
// "=", and stopping after the first group that yields fewer than 3 bytes
// (the end of the text counts as padding). The number of bytes written, or
// -1 when they would not fit in outSize.
int base64_decode(const char* text, unsigned char* out, unsigned outSize);

#endif
