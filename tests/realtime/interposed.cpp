// The C library functions of probe_calls.h, defined by the test program itself.
// The dynamic loader binds a module's imports to the first definition it finds,
// and the program comes first (it exports these: ENABLE_EXPORTS in
// CMakeLists.txt), so every call the loaded module makes into the C library
// lands here. Each counts the call when the calling thread is inside the
// probe's window and then does what the C library does, by calling the C
// library's own definition.
//
// The window is a flag of the thread, so calls from other threads (the state
// thread, the test's own) pass uncounted. Nothing here allocates, locks or
// calls the system on its own account: the counts change by the compiler's
// atomic operations (lock-free instructions; <atomic> would bring in the C
// library's declarations through its thread support), the flag is a
// thread-local of the initial-exec model (no call to find it).
//
// The functions are declared with the C library's types written out, not
// through its headers, whose C++ forms (overloads, noexcept and throw()
// declarations) a definition could not match; the file is compiled without the
// compiler's built-in knowledge of them (-fno-builtin), so that none of them is
// turned back into a call of itself.
#include <cstdarg>
#include <cstddef>

#include "realtime/probe_calls.h"

namespace {

[[gnu::tls_model("initial-exec")]] thread_local bool inWindow = false;

long windows = 0;
long calls[probeCallCount];
const void* firstCallers[probeCallCount];
static_assert(__atomic_always_lock_free(sizeof(long), nullptr) && __atomic_always_lock_free(sizeof(void*), nullptr));

void note(int row, const void* caller)
{
    if (!inWindow)
        return;
    __atomic_fetch_add(&calls[row], 1, __ATOMIC_RELAXED);
    const void* none = nullptr;
    __atomic_compare_exchange_n(&firstCallers[row], &none, caller, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
}

// Counts a call of the row's function from caller, and gives the C library's
// definition of it as a pointer of the function's own type (each definition
// below names its own: decltype of itself).
template <class Function>
Function* noted(int row, const void* caller)
{
    note(row, caller);
    return reinterpret_cast<Function*>(probeNext(row));
}

}  // namespace

void probeEnter()
{
    __atomic_fetch_add(&windows, 1, __ATOMIC_RELAXED);
    inWindow = true;
}

void probeLeave() { inWindow = false; }
long probeWindows() { return __atomic_load_n(&windows, __ATOMIC_RELAXED); }
long probeCallsOf(int row) { return __atomic_load_n(&calls[row], __ATOMIC_RELAXED); }
const void* probeFirstCallerOf(int row) { return __atomic_load_n(&firstCallers[row], __ATOMIC_RELAXED); }

void probeForget()
{
    __atomic_store_n(&windows, 0, __ATOMIC_RELAXED);
    for (int row = 0; row < probeCallCount; ++row) {
        __atomic_store_n(&calls[row], 0, __ATOMIC_RELAXED);
        __atomic_store_n(&firstCallers[row], nullptr, __ATOMIC_RELAXED);
    }
}

extern "C" {

// The heap's four go to glibc's allocator by its own names, which any program
// may call: looking up the others (dlsym) may itself allocate.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size)
{
    note(probeCall("malloc"), __builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    note(probeCall("calloc"), __builtin_return_address(0));
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    note(probeCall("realloc"), __builtin_return_address(0));
    return __libc_realloc(block, size);
}

void free(void* block)
{
    note(probeCall("free"), __builtin_return_address(0));
    __libc_free(block);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    auto* real = noted<decltype(aligned_alloc)>(probeCall("aligned_alloc"), __builtin_return_address(0));
    return real(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    auto* real = noted<decltype(posix_memalign)>(probeCall("posix_memalign"), __builtin_return_address(0));
    return real(block, alignment, size);
}

char* strdup(const char* text)
{
    auto* real = noted<decltype(strdup)>(probeCall("strdup"), __builtin_return_address(0));
    return real(text);
}

char* realpath(const char* path, char* resolved)
{
    auto* real = noted<decltype(realpath)>(probeCall("realpath"), __builtin_return_address(0));
    return real(path, resolved);
}

// info: a Dl_info*.
int dladdr(const void* address, void* info)
{
    auto* real = noted<decltype(dladdr)>(probeCall("dladdr"), __builtin_return_address(0));
    return real(address, info);
}

int sched_yield()
{
    auto* real = noted<decltype(sched_yield)>(probeCall("sched_yield"), __builtin_return_address(0));
    return real();
}

unsigned long __getauxval(unsigned long type)
{
    auto* real = noted<decltype(__getauxval)>(probeCall("__getauxval"), __builtin_return_address(0));
    return real(type);
}

// duration and left: struct timespec*.
int nanosleep(const void* duration, void* left)
{
    auto* real = noted<decltype(nanosleep)>(probeCall("nanosleep"), __builtin_return_address(0));
    return real(duration, left);
}

// mutex: a pthread_mutex_t*.
int pthread_mutex_lock(void* mutex)
{
    auto* real = noted<decltype(pthread_mutex_lock)>(probeCall("pthread_mutex_lock"), __builtin_return_address(0));
    return real(mutex);
}

int pthread_mutex_unlock(void* mutex)
{
    auto* real = noted<decltype(pthread_mutex_unlock)>(probeCall("pthread_mutex_unlock"), __builtin_return_address(0));
    return real(mutex);
}

int vsnprintf(char* out, std::size_t size, const char* format, std::va_list arguments)
{
    auto* real = noted<decltype(vsnprintf)>(probeCall("vsnprintf"), __builtin_return_address(0));
    return real(out, size, format, arguments);
}

int vsprintf(char* out, const char* format, std::va_list arguments)
{
    auto* real = noted<decltype(vsprintf)>(probeCall("vsprintf"), __builtin_return_address(0));
    return real(out, format, arguments);
}

void* memcpy(void* to, const void* from, std::size_t size)
{
    auto* real = noted<decltype(memcpy)>(probeCall("memcpy"), __builtin_return_address(0));
    return real(to, from, size);
}

void* memset(void* to, int byte, std::size_t size)
{
    auto* real = noted<decltype(memset)>(probeCall("memset"), __builtin_return_address(0));
    return real(to, byte, size);
}

int memcmp(const void* one, const void* other, std::size_t size)
{
    auto* real = noted<decltype(memcmp)>(probeCall("memcmp"), __builtin_return_address(0));
    return real(one, other, size);
}

int strcmp(const char* one, const char* other)
{
    auto* real = noted<decltype(strcmp)>(probeCall("strcmp"), __builtin_return_address(0));
    return real(one, other);
}

std::size_t strlen(const char* text)
{
    auto* real = noted<decltype(strlen)>(probeCall("strlen"), __builtin_return_address(0));
    return real(text);
}

char* strrchr(const char* text, int character)
{
    auto* real = noted<decltype(strrchr)>(probeCall("strrchr"), __builtin_return_address(0));
    return real(text, character);
}

double exp(double x)
{
    auto* real = noted<decltype(exp)>(probeCall("exp"), __builtin_return_address(0));
    return real(x);
}

double log(double x)
{
    auto* real = noted<decltype(log)>(probeCall("log"), __builtin_return_address(0));
    return real(x);
}

}  // extern "C"
