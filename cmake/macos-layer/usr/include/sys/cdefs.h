/* The project's stand-in for the macOS system headers, used only by the cross
 * build (cmake/macos-cross.cmake); on a Mac the SDK's own headers are used.
 *
 * These headers declare the functions the plug-in calls, with the symbol names
 * Apple's SDK binds them to for 64-bit code (x86-64 and arm64 alike), plus the
 * few types, macros and functions that the C++ library's headers refer to when
 * they are included. Only what the module calls is in usr/lib/libSystem.B.tbd,
 * so any other call fails to link.
 *
 * For 64-bit code the SDK binds almost every function to its plain name: the
 * "$UNIX2003" variants exist only for 32-bit code. The exceptions that matter
 * here are the "$DARWIN_EXTSN" variants, the extended behaviour the SDK selects
 * unless strict POSIX is asked for (realpath with a null buffer allocating its
 * result).
 */
#ifndef _CDEFS_H_
#define _CDEFS_H_

#ifdef __cplusplus
#define __BEGIN_DECLS extern "C" {
#define __END_DECLS }
#else
#define __BEGIN_DECLS
#define __END_DECLS
#endif

#define __DARWIN_EXTSN(sym) __asm("_" #sym "$DARWIN_EXTSN")

#endif
