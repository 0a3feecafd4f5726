#!/bin/sh
# Builds the benchmarks without sanitizers and runs each one pinned to one processor, three
# times, showing the median of the three; extra arguments go to every benchmark program
# (e.g. --benchmark_filter=Compile). KORVO_BENCH_CPU chooses the processor (default: the last
# one), KORVO_BENCH_REPETITIONS the number of runs. Nothing is written outside the build
# folder.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true

build="$root/build/bench"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVO_TESTS=OFF -DKORVO_BENCH=ON >/dev/null
cmake --build "$build"

cpu=${KORVO_BENCH_CPU:-$(($(nproc) - 1))}
repetitions=${KORVO_BENCH_REPETITIONS:-3}
status=0
for program in "$build"/bin/bench_*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program") (processor $cpu, median of $repetitions runs)"
    # Only the median rows are shown (the iteration column then counts the runs); the
    # program's header and its errors pass through. Times are in their units (ns, us),
    # rates in M/s, as the library prints them.
    output=$(taskset -c "$cpu" "$program" --benchmark_repetitions="$repetitions" \
        --benchmark_report_aggregates_only=true "$@" 2>&1) || status=1
    printf '%s\n' "$output" | awk '!/_(mean|stddev|cv) / { sub(/_median /, "        "); print }'
done
exit $status
