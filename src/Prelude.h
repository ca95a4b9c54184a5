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
// For the rare paths of those helpers, kept out of the dispatch loop.
#if defined(__GNUC__)
#define QUERN_NEVER_INLINE __attribute__((noinline))
#else
#define QUERN_NEVER_INLINE
#endif

// Whether AddressSanitizer instruments the build. GCC says so with
// __SANITIZE_ADDRESS__; Clang, which the fuzzing build uses, only through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUERN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUERN_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QUERN_ADDRESS_SANITIZER
#define QUERN_ADDRESS_SANITIZER 0
#endif

// QUERN_ASSERT(cond) states an invariant that the engine's own code keeps
// (stack bounds, frame counts, mark bits, list links); what comes from
// outside is checked with an error instead. Asserts are compiled in when
// NDEBUG is not defined or QUERN_ASSERTS is 1 (the sanitizer, fuzzing and
// test builds); otherwise the condition is not evaluated at all. A failure
// prints file, line and condition to stderr and aborts.
#if !defined(NDEBUG) || (defined(QUERN_ASSERTS) && QUERN_ASSERTS)
#define QUERN_ASSERTS_ENABLED 1
#else
#define QUERN_ASSERTS_ENABLED 0
#endif

[[noreturn]] void QuernAssertFailed(const char* file, int line, const char* condition);

#if QUERN_ASSERTS_ENABLED
#define QUERN_ASSERT(cond) (QUERN_LIKELY(cond) ? (void)0 : QuernAssertFailed(__FILE__, __LINE__, #cond))
#else
#define QUERN_ASSERT(cond) ((void)sizeof(!(cond)))
#endif

#endif
