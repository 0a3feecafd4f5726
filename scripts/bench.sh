#!/bin/sh
# Builds the benchmarks without sanitizers and runs each one pinned to one processor, three
# times, showing the median of the three (the programs named in `single_run` once: their
# iterations take minutes); then prints the table of the hot paths against their peers and
# goals (scripts/bench-table.py, from the programs' JSON output) and writes it with the machine
# it ran on as docs/performance.md's first part (the sections after it stay). Extra arguments go to every benchmark
# program (e.g. --benchmark_filter=Compile); the table then shows what ran and
# docs/performance.md is left as it is. KORVO_BENCH_CPU chooses the processor (default: the
# last one), KORVO_BENCH_REPETITIONS the number of runs, KORVO_BENCH_JOBS the build's jobs
# (default 3: the machine may be shared). The database rows run against a throwaway
# PostgreSQL server (scripts/pg.sh) unless KORVO_PG_CONN names one. Nothing is left outside
# the build folder, and the results' folder inside it is removed at the end. The calls between
# processes run a second time unpinned (their processes then wake each other on different
# processors), as the table's unpinned rows.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true

build="$root/build/bench"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVO_TESTS=OFF -DKORVO_BENCH=ON >/dev/null
cmake --build "$build" -j "${KORVO_BENCH_JOBS:-3}"

cpu=${KORVO_BENCH_CPU:-$(($(nproc) - 1))}
repetitions=${KORVO_BENCH_REPETITIONS:-3}
# The project database's rows save and open 100,000 variables on two servers: one run of them
# takes about as long as three of every other program together.
single_run="bench_korvo_repository"
# Programs whose cross-process rows run again without pinning, and those rows.
unpinned="bench_platform_com:EmptyCall bench_korvo_dde:RequestRoundTrip|SocketPingPong"
results=$(mktemp -d "$build/results.XXXXXX")
pgroot=""
cleanup() {
    rm -rf "$results"
    if [ -n "$pgroot" ]; then
        "$root/scripts/pg.sh" stop "$pgroot"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${KORVO_PG_CONN:-}" ]; then
    pgroot=$(mktemp -d /tmp/korvo-bench-pg-XXXXXX)
    if scripts/pg.sh start "$pgroot"; then
        . "$pgroot/env"
        export KORVO_PG_CONN
    else
        echo "bench.sh: no PostgreSQL server; its rows will be missing" >&2
    fi
fi

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
# Runs a benchmark program's command ($2 ...), named $1 in a failure's message. Only the median
# rows are shown (the iteration column then counts the runs); the program's header and its
# errors pass through, the offscreen windowing's notices of what it cannot do do not. Times are
# in their units (ns, us), rates in M/s, as the library prints them.
run_benchmark() {
    what=$1
    shift
    rc=0
    output=$("$@" 2>&1) || rc=$?
    printf '%s\n' "$output" |
        awk '!/_(mean|stddev|cv) / && !/^This plugin does not support / { sub(/_median /, "        "); print }'
    if [ "$rc" -ne 0 ]; then
        status=1
        echo "bench.sh: $what ended with status $rc" >&2
    fi
}
for program in "$build"/bin/bench_*; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    runs=$repetitions
    case " $single_run " in *" $name "*) runs=1 ;; esac
    echo "== $name (processor $cpu, median of $runs runs)"
    run_benchmark "$name" taskset -c "$cpu" "$program" --benchmark_repetitions="$runs" \
        --benchmark_report_aggregates_only=true \
        --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@"
done
for entry in $unpinned; do
    name=${entry%%:*}
    program="$build/bin/$name"
    [ -x "$program" ] || continue
    echo "== $name, unpinned (median of $repetitions runs)"
    # The row filter comes first, so that a filter among the extra arguments wins.
    run_benchmark "$name (unpinned)" "$program" --benchmark_filter="${entry#*:}" \
        --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
        --benchmark_out="$results/$name.unpinned.json" --benchmark_out_format=json "$@"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
machine="Machine: ${model:-unknown processor}, $(nproc) cores; pinned to processor $cpu (the unpinned rows not); median of\
 $repetitions runs ($(echo $single_run | sed 's/ /, /g'): one run); load average (1, 5, 15 min)\
 $load_before at the start, $load_after at the end;\
 $(date -u '+%Y-%m-%d %H:%M UTC')."
if [ $# -eq 0 ]; then
    python3 scripts/bench-table.py "$results" --machine "$machine" --write docs/performance.md
else
    python3 scripts/bench-table.py "$results" --machine "$machine"
fi
exit $status
