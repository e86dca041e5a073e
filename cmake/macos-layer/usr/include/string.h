/* String and memory functions (see sys/cdefs.h for what this layer is). */
#ifndef _STRING_H_
#define _STRING_H_

#include <stddef.h>
#include <sys/cdefs.h>

__BEGIN_DECLS
/* Called by the module. */
int memcmp(const void* __s1, const void* __s2, size_t __n);
void* memcpy(void* __restrict __dst, const void* __restrict __src, size_t __n);
void* memset(void* __b, int __c, size_t __len);
char* strdup(const char* __s1);
int strcmp(const char* __s1, const char* __s2);
size_t strlen(const char* __s);
char* strrchr(const char* __s, int __c);

__END_DECLS

#endif
