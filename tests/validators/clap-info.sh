#!/usr/bin/env bash
# The CLAP community's scanner loads an x86-64 Linux quillmere.clap through its
# entry, creates the plug-in and reports it; tests/clap/check-clap-info.py
# reads the report.
#   clap-info.sh TOOLS FILE VERSION
# QM_TEST_CLAP names another module in place of FILE.
set -uo pipefail
. "$(dirname "$0")/ready_built.sh"
tool=$(ready_built "$1" x86_64-linux/clap-info) || exit
file=${QM_TEST_CLAP:-$2} version=$3
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! "$tool" "$file" >"$report" 2>&1; then
  echo "FAIL: clap-info $file:"
  tail -n 20 "$report"
  exit 1
elif checks=$("$(dirname "$0")/../clap/check-clap-info.py" "$report" "$version"); then
  echo "ok: clap-info $file: $checks"
else
  echo "FAIL: clap-info $file:"
  echo "$checks"
  exit 1
fi
