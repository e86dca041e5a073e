/* Time, as far as the C++ library's <chrono> and thread support refer to it
 * (see sys/cdefs.h for what this layer is). The module calls none of it. */
#ifndef _TIME_H_
#define _TIME_H_

#include <sys/cdefs.h>

typedef long time_t;

struct timespec {
    time_t tv_sec;
    long tv_nsec;
};

__BEGIN_DECLS
int nanosleep(const struct timespec* __rqtp, struct timespec* __rmtp);
__END_DECLS

#endif
