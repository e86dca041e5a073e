#!/usr/bin/env bash
# One fuzz target for QM_FUZZ_RUNS inputs (a million by default), from a copy
# of its seed corpus: the inputs it finds go to the copy, a finding to
# FINDINGS. A finding, or fewer executions than asked for, fails.
#   run-fuzzer.sh FUZZER CORPUS FINDINGS
set -uo pipefail
fuzzer=$1 corpus=$2 findings=$3 runs=${QM_FUZZ_RUNS:-1000000}
name=${fuzzer##*/fuzz_}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$corpus" "$work/corpus" && mkdir -p "$findings" || exit 1
if "$fuzzer" -runs="$runs" -print_final_stats=1 -artifact_prefix="$findings/$name-" "$work/corpus" \
    >"$work/log" 2>&1; then
  executions=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$')
  if [ "${executions:-0}" -lt "$runs" ]; then
    echo "fuzz_$name: only ${executions:-no} executions of $runs"
    exit 1
  fi
  echo "fuzz_$name: $executions executions, no finding"
else
  tail -n 60 "$work/log"
  echo "fuzz_$name: FINDING ($findings)"
  exit 1
fi
