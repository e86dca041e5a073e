/* Finding the module's own file (see sys/cdefs.h for what this layer is). */
#ifndef _DLFCN_H_
#define _DLFCN_H_

#include <sys/cdefs.h>

typedef struct dl_info {
    const char* dli_fname; /* path of the image that holds the address */
    void* dli_fbase;       /* where that image is loaded */
    const char* dli_sname; /* nearest exported symbol below the address */
    void* dli_saddr;       /* its address */
} Dl_info;

__BEGIN_DECLS
/* Called by the module. */
int dladdr(const void* __addr, Dl_info* __info);
__END_DECLS

#endif
