/* Threads, as far as the C++ library's thread support refers to them: <atomic>
 * includes it for waiting on an atomic (see sys/cdefs.h for what this layer is).
 * The module starts no thread and calls none of these functions, so the stub of
 * the system library lists none of them. The records have the sizes of the
 * 64-bit system's own (x86-64 and arm64 alike), though nothing here creates one. */
#ifndef _PTHREAD_H
#define _PTHREAD_H

#include <sys/cdefs.h>
#include <time.h>

struct __darwin_pthread_handler_rec {
    void (*__routine)(void*);
    void* __arg;
    struct __darwin_pthread_handler_rec* __next;
};

struct _opaque_pthread_t {
    long __sig;
    struct __darwin_pthread_handler_rec* __cleanup_stack;
    char __opaque[8176];
};
struct _opaque_pthread_attr_t {
    long __sig;
    char __opaque[56];
};
struct _opaque_pthread_mutex_t {
    long __sig;
    char __opaque[56];
};
struct _opaque_pthread_mutexattr_t {
    long __sig;
    char __opaque[8];
};
struct _opaque_pthread_cond_t {
    long __sig;
    char __opaque[40];
};
struct _opaque_pthread_once_t {
    long __sig;
    char __opaque[8];
};

typedef struct _opaque_pthread_t* pthread_t;
typedef struct _opaque_pthread_attr_t pthread_attr_t;
typedef struct _opaque_pthread_mutex_t pthread_mutex_t;
typedef struct _opaque_pthread_mutexattr_t pthread_mutexattr_t;
typedef struct _opaque_pthread_cond_t pthread_cond_t;
typedef struct _opaque_pthread_once_t pthread_once_t;
typedef unsigned long pthread_key_t;

#define PTHREAD_MUTEX_INITIALIZER {0x32AAABA7, {0}}
#define PTHREAD_COND_INITIALIZER {0x3CB0B1BB, {0}}
#define PTHREAD_MUTEX_RECURSIVE 2

__BEGIN_DECLS
int pthread_create(pthread_t* __restrict __th, const pthread_attr_t* __restrict __attr,
                   void* (*__start)(void*), void* __restrict __arg);
int pthread_detach(pthread_t __th);
int pthread_join(pthread_t __th, void** __value);
pthread_t pthread_self(void);

int pthread_mutexattr_init(pthread_mutexattr_t* __attr);
int pthread_mutexattr_settype(pthread_mutexattr_t* __attr, int __type);
int pthread_mutexattr_destroy(pthread_mutexattr_t* __attr);
int pthread_mutex_init(pthread_mutex_t* __restrict __mutex, const pthread_mutexattr_t* __restrict __attr);
int pthread_mutex_lock(pthread_mutex_t* __mutex);
int pthread_mutex_trylock(pthread_mutex_t* __mutex);
int pthread_mutex_unlock(pthread_mutex_t* __mutex);
int pthread_mutex_destroy(pthread_mutex_t* __mutex);

int pthread_cond_signal(pthread_cond_t* __cond);
int pthread_cond_broadcast(pthread_cond_t* __cond);
int pthread_cond_wait(pthread_cond_t* __restrict __cond, pthread_mutex_t* __restrict __mutex);
int pthread_cond_timedwait(pthread_cond_t* __restrict __cond, pthread_mutex_t* __restrict __mutex,
                           const struct timespec* __restrict __abstime);
int pthread_cond_destroy(pthread_cond_t* __cond);

int pthread_once(pthread_once_t* __once, void (*__init)(void));
int pthread_key_create(pthread_key_t* __key, void (*__destructor)(void*));
void* pthread_getspecific(pthread_key_t __key);
int pthread_setspecific(pthread_key_t __key, const void* __value);
__END_DECLS

#endif
