/* Memory allocation and paths (see sys/cdefs.h for what this layer is). */
#ifndef _STDLIB_H_
#define _STDLIB_H_

#include <stddef.h>
#include <sys/cdefs.h>

typedef struct {
    long quot;
    long rem;
} ldiv_t;
typedef struct {
    long long quot;
    long long rem;
} lldiv_t;

__BEGIN_DECLS
/* Called by the module. */
void free(void* __ptr);
void* malloc(size_t __size);
/* With a null second argument the result is allocated with malloc: the
 * extended variant, which the SDK selects by default. */
char* realpath(const char* __restrict __path, char* __restrict __resolved) __DARWIN_EXTSN(realpath);

/* Referred to by the C++ library's <stdlib.h> overloads of div; not called. */
ldiv_t ldiv(long __numer, long __denom);
lldiv_t lldiv(long long __numer, long long __denom);
__END_DECLS

#endif
