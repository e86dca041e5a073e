/* The maths library's exp and log (see sys/cdefs.h for what this layer is). */
#ifndef __MATH_H__
#define __MATH_H__

#include <sys/cdefs.h>

/* The classes of floating-point values, which the C++ library's fpclassify
 * returns. */
#define FP_NAN 1
#define FP_INFINITE 2
#define FP_ZERO 3
#define FP_NORMAL 4
#define FP_SUBNORMAL 5

__BEGIN_DECLS
/* Called by the module. */
double exp(double __x);
double log(double __x);
__END_DECLS

#endif
