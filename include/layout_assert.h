/* Compile-time layout checks and named constants that read the same in C and C++, so that the
   request protocol headers can also serve the C library's public header. */
#ifndef QEL_LAYOUT_ASSERT_H
#define QEL_LAYOUT_ASSERT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QEL_LAYOUT_ASSERT(cond) static_assert(cond, #cond)
/* A typed constant in C++; an enumerator in C, where it is still a constant expression. */
#define QEL_CONSTANT(type, name, value) inline constexpr type name = (value);
#else
#define QEL_LAYOUT_ASSERT(cond) _Static_assert(cond, #cond)
#define QEL_CONSTANT(type, name, value) enum { name = (value) };
#endif

#endif
