/* Error numbers, as far as the C++ library's thread support refers to them
 * (see sys/cdefs.h for what this layer is). The module reads errno nowhere.
 * The C++ library makes up a number for each POSIX error it finds undefined;
 * EINTR, which its inline code compares errno with, gets the system's own. */
#ifndef _SYS_ERRNO_H_
#define _SYS_ERRNO_H_

#include <sys/cdefs.h>

__BEGIN_DECLS
int* __error(void);
__END_DECLS
#define errno (*__error())

#define EINTR 4

#endif
