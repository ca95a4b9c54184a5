/*
 * Opens a library once under a lock and keeps the outcome, so later Load calls only report it.
 * Open has the caller's callback bind the functions and fails when any lookup came back empty.
 */
#include "Prelude.h"

#include "core/SharedLibrary.h"

#include "core/Log.h"
#include "platform/PlatformSymbols.h"

bool SharedLibrary::Load(void (*bind)(SharedLibrary& library)) {
    std::lock_guard<std::mutex> guard(Lock);
    // Only the first attempt opens anything; a failure is kept and not retried.
    if (State == State_Unloaded)
        State = Open(bind) ? State_Loaded : State_Failed;
    return State == State_Loaded;
}

void SharedLibrary::SetName(const char* name) {
    std::lock_guard<std::mutex> guard(Lock);
    Name = name;
    Handle = nullptr;
    State = State_Unloaded;
}

void* SharedLibrary::FindSymbol(const char* symbol) {
    void* address = Platform::FindLibrarySymbol(Handle, symbol);
    // The first missing function names the failure; the loader's text for
    // it is read before another lookup replaces it.
    if (!address && !SymbolMissing) {
        SymbolMissing = true;
        Log::Print(LOG_ERROR, "Couldn't load %s for %s: %s", Name, Use, Platform::LibraryError());
    }
    return address;
}

bool SharedLibrary::Open(void (*bind)(SharedLibrary& library)) {
    Handle = Platform::OpenLibrary(Name);
    if (!Handle) {
        Log::Print(LOG_ERROR, "Couldn't load %s for %s: %s", Name, Use, Platform::LibraryError());
        return false;
    }
    // Cleared before binding, so that the first missing symbol of this attempt is the one logged.
    SymbolMissing = false;
    bind(*this);
    return !SymbolMissing;
}
