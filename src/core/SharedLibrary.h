// A shared library that the engine opens the first time a feature needs it
// rather than at process start, so that processes which never import a
// model or triangulate a polygon do not pay for loading it (and everything
// it pulls in). Its functions are bound into the caller's table of pointers,
// declared with decltype of the library's own declarations so that every
// call stays checked against its headers.
#ifndef QUERN_CORE_SHARED_LIBRARY_H
#define QUERN_CORE_SHARED_LIBRARY_H

#include "Prelude.h"

#include <mutex>

class SharedLibrary {
public:
    // name: the file the dynamic loader looks for; use: what the engine
    // needs it for, as the failure's log line says it.
    constexpr SharedLibrary(const char* name, const char* use) : Name(name), Use(use) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the library and lets bind fill the table, the first time; later
    // calls give that outcome. A library that cannot be opened, or that
    // lacks one of the functions bound, fails it (logged once).
    bool Load(void (*bind)(SharedLibrary& library));
    // Points function at the library's symbol of that name; from bind only.
    template <typename Function>
    void Bind(Function& function, const char* symbol) {
        function = reinterpret_cast<Function>(FindSymbol(symbol));
    }
    const char* GetName() const { return Name; }

    // For tests: the library is looked for as name from the next Load on,
    // as if never loaded. Not reachable from game data.
    void SetName(const char* name);

private:
    enum LoadState { State_Unloaded, State_Loaded, State_Failed };

    const char* Name;
    const char* Use;
    void* Handle = nullptr;
    LoadState State = State_Unloaded;
    bool SymbolMissing = false;
    std::mutex Lock;

    void* FindSymbol(const char* symbol);
    bool Open(void (*bind)(SharedLibrary& library));
};

// A shared library with its table of functions. The table is a struct with
// a pointer per function, declared from a list macro with
// QUERN_LIBRARY_POINTER, and a Bind(SharedLibrary& library) member that
// binds them with QUERN_LIBRARY_BIND over the same list.
template <typename Functions>
class BoundLibrary : public SharedLibrary {
public:
    constexpr BoundLibrary(const char* name, const char* use) : SharedLibrary(name, use) {}

    // The functions, or null when the library or one of them is missing
    // (logged once).
    const Functions* Get() { return Load(BindTable) ? &Table : nullptr; }

private:
    static inline Functions Table;

    static void BindTable(SharedLibrary& library) { Table.Bind(library); }
};

#define QUERN_LIBRARY_POINTER(function) decltype(&::function) function;
#define QUERN_LIBRARY_BIND(function) library.Bind(function, #function);

#endif
