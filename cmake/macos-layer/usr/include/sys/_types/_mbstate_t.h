/* The conversion state of multibyte text, which the C++ library's headers name
 * even where nothing converts text (see sys/cdefs.h for what this layer is). */
#ifndef _MBSTATE_T
#define _MBSTATE_T

typedef union {
    char __mbstate8[128];
    long long _mbstateL; /* for alignment */
} __mbstate_t;
typedef __mbstate_t mbstate_t;

#endif
