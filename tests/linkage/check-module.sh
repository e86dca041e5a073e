#!/usr/bin/env bash
# Checks what the built module links against and exports, as a host and the
# system loader see it.
#   check-module.sh elf FILE EXPORT...   Linux: needs libc and libm only
#   check-module.sh pe FILE EXPORT...    Windows: imports KERNEL32 and msvcrt only,
#                                        and the export table names the file
# The exports named must be exactly the module's exports.
set -uo pipefail
kind=$1 file=$2
shift 2
want_exports=$(printf '%s\n' "$@" | sort)
status=0
fail() { echo "FAIL: $*"; status=1; }

case $kind in
elf)
  needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
  for library in $needed; do
    case $library in
    libc.so.6 | libm.so.6) ;;
    *) fail "needs $library" ;;
    esac
  done
  exports=$(nm -D --defined-only "$file" | awk '{print $3}' | sort)
  # Nothing of the C++ runtime or the unwinder may be called, and no code may
  # carry exception tables through which an exception could leave.
  cxx=$(nm -D --undefined-only "$file" | awk '{print $2}' | grep -E '^(_Z|__cxa_|__gxx_|_Unwind_)' |
    grep -v '^__cxa_finalize')
  [ -z "$cxx" ] || fail "calls the C++ runtime: $cxx"
  ! readelf -S "$file" | grep -q gcc_except_table || fail "carries exception tables"
  ;;
pe)
  dump=$(x86_64-w64-mingw32-objdump -p "$file")
  needed=$(sed -n 's/^\tDLL Name: //p' <<<"$dump" | sort)
  for library in $needed; do
    case ${library,,} in
    kernel32.dll | msvcrt.dll) ;;
    *) fail "imports $library" ;;
    esac
  done
  name=$(sed -n 's/^Name[[:space:]]*[0-9a-f]* //p' <<<"$dump")
  [ "$name" = "${file##*/}" ] || fail "export table names '$name', not ${file##*/}"
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
    sed -n 's/^\t\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_]*\)$/\1/p' | sort)
  ;;
*)
  echo "usage: check-module.sh elf|pe FILE EXPORT..."
  exit 2
  ;;
esac

echo "links: $(echo $needed)"
echo "exports: $(echo $exports)"
[ "$exports" = "$want_exports" ] || fail "exports '$(echo $exports)', expected '$(echo $want_exports)'"
exit $status
