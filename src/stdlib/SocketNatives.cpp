/*
 * Script natives for the SocketClient and HTTP classes. SocketClient drives one WebSocket
 * connection held in s_Client, shared by every script thread. Open and Poll release the script
 * lock around their blocking waits and check s_Client again once they retake it. Writes send each
 * value as its own binary or text message. The HTTP natives fetch a URL either into a script
 * string on the calling thread, or into a file, optionally on a detached SDL thread that takes a
 * Download block and frees it.
 */
#include "Prelude.h"

#include "stdlib/SocketNatives.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL2/SDL.h>

#include "core/io/FileStream.h"
#include "core/io/SavePath.h"
#include "core/Memory.h"
#include "core/net/HTTP.h"
#include "core/net/WebSocketClient.h"
#include "script/ScriptManager.h"

namespace {

// ==== the client ===================================================================================

WebSocketClient* s_Client = nullptr;

// Sends the close frame that is queued and releases the connection; a
// client nobody polls any more would otherwise keep its socket forever.
void ReleaseClient() {
    if (!s_Client)
        return;
    s_Client->Close();
    s_Client->Poll(0);
    // s_Client is reset right after the delete so that no later call touches the freed client.
    // Both ReleaseClient calls in Open depend on this.
    delete s_Client;
    s_Client = nullptr;
}

// Wraps the count check for the natives that take no arguments.
bool CheckNoArguments(int argCount, uint32_t threadID) {
    return LOCAL::CheckArgCount(argCount, 0, threadID);
}

// ==== downloads ====================================================================================

// One download: the two texts live in the same block, after the header.
struct Download {
    char* URL;
    char* Path;
};

Download* NewDownload(const char* url, const char* path) {
    // Each size counts the terminator: url "ab" gives urlSize 3, so the block is sizeof(Download)
    // plus 3 plus pathSize.
    size_t urlSize = strlen(url) + 1, pathSize = strlen(path) + 1;
    Download* download = (Download*)Memory::Malloc(sizeof(Download) + urlSize + pathSize);
    if (!download)
        return nullptr;
    // URL starts right after the header, and Path starts right after URL's terminator. The whole
    // block goes back with a single Memory::Free.
    download->URL = (char*)(download + 1);
    download->Path = download->URL + urlSize;
    memcpy(download->URL, url, urlSize);
    memcpy(download->Path, path, pathSize);
    return download;
}

// Runs one download and frees its block; touches no script state.
int RunDownload(void* data) {
    Download* download = (Download*)data;
    unsigned char* bytes = nullptr;
    unsigned length = 0;
    // No callback is passed. On a failed GET nothing is written, and on success the body is
    // written only when the save path opens.
    if (HTTP::GET(download->URL, &bytes, &length, nullptr)) {
        if (FileStream* file = SavePath::Open(download->Path, FileStream::WRITE_ACCESS)) {
            file->WriteBytes(bytes, length);
            file->Close();
        }
        free(bytes);
    }
    // The block is freed here in every case, so both the waiting call and the thread hand over
    // ownership when they pass it in.
    Memory::Free(download);
    // The return value is the SDL thread result, and both callers ignore it.
    return 0;
}

}  // namespace

// ==== SocketClient =================================================================================

// Connecting and the handshake wait on the peer for seconds: without the
// script lock, so that the other threads run meanwhile. Another thread may
// have opened a client of its own by then; the last one opened is kept.
VMValue SocketClient_Open(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* url = LOCAL::GetString(args, 0, threadID);
    if (!url)
        return NullVal();
    // The old client is released first so that it is not left open during the long wait.
    ReleaseClient();
    // The address is copied before the lock is released, so the connection uses text of its own
    // rather than the script's string while other threads run.
    std::string address = url;
    int depth = ScriptManager::ReleaseLock();
    WebSocketClient* client = WebSocketClient::New(address.c_str());
    ScriptManager::RetakeLock(depth);
    // Another thread's Open may have set s_Client during the wait. That client is released and
    // this one takes its place, even when New failed and client is null.
    ReleaseClient();
    s_Client = client;
    return IntegerVal(s_Client ? 1 : 0);
}

VMValue SocketClient_Close(int argCount, VMValue*, uint32_t threadID) {
    if (CheckNoArguments(argCount, threadID))
        ReleaseClient();
    return NullVal();
}

VMValue SocketClient_IsOpen(int argCount, VMValue*, uint32_t threadID) {
    if (!CheckNoArguments(argCount, threadID))
        return NullVal();
    // A client that exists but is not yet, or no longer, OPEN gives 0.
    return IntegerVal(s_Client && s_Client->ReadyState == WebSocketClient::OPEN ? 1 : 0);
}

VMValue SocketClient_Poll(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // The timeout is read before the null check, so a bad argument is reported even when there is
    // no client.
    int timeout = LOCAL::GetInteger(args, 0, threadID);
    if (!s_Client)
        return IntegerVal(0);
    // The wait holds neither the script lock nor the client, which another
    // thread may close meanwhile; the transfer after it holds both.
    WebSocketClient::PollWait wait = s_Client->WhatPollWaitsFor();
    int depth = ScriptManager::ReleaseLock();
    WebSocketClient::Await(wait, timeout);
    ScriptManager::RetakeLock(depth);
    // s_Client may be null, or another client, once the lock is back, so it is checked again.
    // Poll(0) then moves data without waiting. The result is 1 whenever a client existed at the
    // start.
    if (s_Client)
        s_Client->Poll(0);
    return IntegerVal(1);
}

VMValue SocketClient_BytesToRead(int argCount, VMValue*, uint32_t threadID) {
    if (!CheckNoArguments(argCount, threadID))
        return NullVal();
    return IntegerVal(s_Client ? (int)s_Client->BytesToRead() : 0);
}

VMValue SocketClient_ReadDecimal(int argCount, VMValue*, uint32_t threadID) {
    // Without a client the reads give null, unlike BytesToRead, which gives 0.
    if (!CheckNoArguments(argCount, threadID) || !s_Client)
        return NullVal();
    return DecimalVal(s_Client->ReadFloat());
}

VMValue SocketClient_ReadInteger(int argCount, VMValue*, uint32_t threadID) {
    if (!CheckNoArguments(argCount, threadID) || !s_Client)
        return NullVal();
    return IntegerVal(s_Client->ReadSint32());
}

VMValue SocketClient_ReadString(int argCount, VMValue*, uint32_t threadID) {
    if (!CheckNoArguments(argCount, threadID) || !s_Client)
        return NullVal();
    char* text = s_Client->ReadString();
    VMValue result = LOCAL::ReturnString(text);
    // The client's text is released with free once the script value has been made from it.
    free(text);
    return result;
}

VMValue SocketClient_WriteDecimal(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    float value = LOCAL::GetDecimal(args, 0, threadID);
    if (s_Client) {
        uint8_t bytes[4];
        uint32_t bits;
        // memcpy takes the float's bit pattern without converting it. The bytes go out lowest
        // first, so 1.0f, bits 0x3F800000, sends 00 00 80 3F.
        memcpy(&bits, &value, 4);
        for (int i = 0; i < 4; i++)
            bytes[i] = (uint8_t)(bits >> (8 * i));
        s_Client->SendBinary(bytes, 4);
    }
    return NullVal();
}

VMValue SocketClient_WriteInteger(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // The cast to unsigned keeps the shifts well defined for negatives: -2 becomes 0xFFFFFFFE and
    // goes out as FE FF FF FF.
    uint32_t value = (uint32_t)LOCAL::GetInteger(args, 0, threadID);
    if (s_Client) {
        uint8_t bytes[4];
        for (int i = 0; i < 4; i++)
            bytes[i] = (uint8_t)(value >> (8 * i));
        // All four bytes go in one binary message.
        s_Client->SendBinary(bytes, 4);
    }
    return NullVal();
}

VMValue SocketClient_WriteString(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* text = LOCAL::GetString(args, 0, threadID);
    // Sent as a text message. Nothing is sent without a client or for a non-string.
    if (text && s_Client)
        s_Client->SendText(text);
    return NullVal();
}

// ==== HTTP =========================================================================================

VMValue HTTP_GetString(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char* url = LOCAL::GetString(args, 0, threadID);
    if (!url)
        return NullVal();
    // A callback is passed only when the second argument is a bound method; any other value, null
    // included, means none.
    ObjBoundMethod* callback = IsObjectType(args[1], OBJ_BOUND_METHOD) ? (ObjBoundMethod*)AsObject(args[1]) : nullptr;
    unsigned char* data = nullptr;
    unsigned length = 0;
    if (!HTTP::GET(url, &data, &length, callback))
        return NullVal();
    // The length is passed with the data, so the string's end is set by length rather than by a
    // terminator.
    VMValue result = LOCAL::ReturnString((const char*)data, length);
    free(data);
    return result;
}

VMValue HTTP_GetToFile(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    char* url = LOCAL::GetString(args, 0, threadID);
    char* path = LOCAL::GetString(args, 1, threadID);
    // All three arguments are read before the null check, so each bad one is reported.
    int wait = LOCAL::GetInteger(args, 2, threadID);
    if (!url || !path)
        return NullVal();
    // url and path are copied into one block because the thread may run after this call has
    // returned.
    Download* download = NewDownload(url, path);
    if (!download)
        return NullVal();
    // Any nonzero wait runs the download on this thread and blocks while still holding the script
    // lock. The script gets null either way and learns nothing of success.
    if (wait) {
        RunDownload(download);
        return NullVal();
    }
    // The thread is detached so nobody has to join it. If the thread could not be made, the block
    // is freed here instead, since RunDownload will never see it.
    SDL_Thread* thread = SDL_CreateThread(RunDownload, "HTTP.GetToFile", download);
    if (thread)
        SDL_DetachThread(thread);
    else
        Memory::Free(download);
    return NullVal();
}

// ==== lists ========================================================================================

NativeList SocketClientNativeList() {
    // Each string is the name scripts call, mapped to its native.
    static const NativeEntry natives[] = {
        {"Open", SocketClient_Open},
        {"Close", SocketClient_Close},
        {"IsOpen", SocketClient_IsOpen},
        {"Poll", SocketClient_Poll},
        {"BytesToRead", SocketClient_BytesToRead},
        {"ReadDecimal", SocketClient_ReadDecimal},
        {"ReadInteger", SocketClient_ReadInteger},
        {"ReadString", SocketClient_ReadString},
        {"WriteDecimal", SocketClient_WriteDecimal},
        {"WriteInteger", SocketClient_WriteInteger},
        {"WriteString", SocketClient_WriteString},
    };
    return MakeNativeList(natives);
}

NativeList HTTPNativeList() {
    static const NativeEntry natives[] = {
        {"GetString", HTTP_GetString},
        {"GetToFile", HTTP_GetToFile},
    };
    return MakeNativeList(natives);
}
