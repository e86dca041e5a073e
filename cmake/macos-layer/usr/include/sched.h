/* Giving up the processor (see sys/cdefs.h for what this layer is). */
#ifndef _SCHED_H_
#define _SCHED_H_

#include <sys/cdefs.h>

__BEGIN_DECLS
/* Called by the module. */
int sched_yield(void);
__END_DECLS

#endif
