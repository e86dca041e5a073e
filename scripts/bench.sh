#!/usr/bin/env bash
# Builds qm_bench, runs it pinned to one core with repetitions, and prints one
# table: each case's median time per sample, its ratio to the tick floor or to
# the engine alone, and the goal beside it (bench/README.md). The repetitions of
# all the benchmarks are run in a random order, so that a machine's drift over
# the minutes of a run weighs on every row alike, and rows compared with each
# other (the CLAP call beside the VST3 one) are measured over the same minutes.
#   scripts/bench.sh            every benchmark
#   scripts/bench.sh REGEX      only the benchmarks whose names match
# QM_BENCH_CPU picks the core (default: the last one this shell may run on);
# QM_BENCH_REPETITIONS the repetitions of each benchmark (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench

allowed=$(python3 -c 'import os; print(" ".join(map(str, sorted(os.sched_getaffinity(0)))))')
cpu=${QM_BENCH_CPU:-${allowed##* }}
repetitions=${QM_BENCH_REPETITIONS:-7}
case " $allowed " in
  *" $cpu "*) ;;
  *) echo "QM_BENCH_CPU=$cpu: not a core this shell may run on ($allowed)" >&2; exit 2 ;;
esac
if ! [[ $repetitions =~ ^[1-9][0-9]*$ ]]; then
  echo "QM_BENCH_REPETITIONS=$repetitions: not a positive whole number" >&2
  exit 2
fi

dir=build/bench
mkdir -p build
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=ON \
    >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" --target qm_bench >"$dir.build.log" 2>&1 || { cat "$dir.build.log"; exit 1; }

echo "qm_bench on core $cpu, $repetitions repetitions of each benchmark" >&2
results=$dir/qm_bench.json
rm -f "$results"
taskset -c "$cpu" "$dir/bench/qm_bench" --benchmark_filter="${1:-.}" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.25 --benchmark_out="$results" --benchmark_out_format=json \
    >"$dir/qm_bench.log" 2>&1 || { tail -n 20 "$dir/qm_bench.log"; exit 1; }
python3 bench/table.py "$results"
