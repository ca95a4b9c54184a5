// First include of every engine source: configuration switches and the
// basic types everything else assumes.
//
// Naming: mutable state at file scope (in an anonymous namespace) carries an
// s_ prefix (s_LogMutex, s_RandState), so each use of it stands out;
// constants and the static members of component classes keep plain names.
#ifndef QUERN_PRELUDE_H
#define QUERN_PRELUDE_H

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define QUERN_LIKELY(x) __builtin_expect(!!(x), 1)
#define QUERN_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define QUERN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QUERN_LIKELY(x) (x)
#define QUERN_UNLIKELY(x) (x)
#define QUERN_PRINTF(fmt, args)
#endif

// The interpreter dispatches through a table of label addresses where the
// compiler can (GCC and Clang) and through a portable switch elsewhere.
// Define QUERN_COMPUTED_GOTO=0 to measure or debug the switch.
#ifndef QUERN_COMPUTED_GOTO
#if defined(__GNUC__)
#define QUERN_COMPUTED_GOTO 1
#else
#define QUERN_COMPUTED_GOTO 0
#endif
#endif

// For the interpreter's small operand and fast-path helpers, which must
// inline into the dispatch loop even where the compiler judges it too big.
#if defined(__GNUC__)
#define QUERN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define QUERN_ALWAYS_INLINE inline
#endif

#endif
