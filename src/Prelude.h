// First include of every engine source: configuration switches and the
// basic types everything else assumes.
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

#endif
