/* Formatting into memory (see sys/cdefs.h for what this layer is). */
#ifndef _STDIO_H_
#define _STDIO_H_

#include <stdarg.h>
#include <stddef.h>
#include <sys/cdefs.h>

__BEGIN_DECLS
/* Called by the module. */
int vsnprintf(char* __restrict __str, size_t __size, const char* __restrict __format, va_list __ap)
    __attribute__((__format__(__printf__, 3, 0)));
int vsprintf(char* __restrict __str, const char* __restrict __format, va_list __ap)
    __attribute__((__format__(__printf__, 2, 0)));
__END_DECLS

#endif
