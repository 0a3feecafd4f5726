#!/bin/sh
# Builds the system with clang and libFuzzer (build/fuzz: every library and program, so that all
# of them keep building under the fuzz build's compiler and instrumentation, and the fuzz targets
# of the readers of outside data) and runs each target for a bounded time, starting from the
# committed seeds in fuzz/corpus. Not part of the test suite.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#
# What a run finds (crash-, leak-, timeout-, oom- files) lands in build/fuzz/findings/<target>/;
# replay one with build/fuzz/bin/<target> <file>. Inputs that reached new code are kept in
# build/fuzz/corpus/<target>/ for the next run. Exits 1 when anything was found.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build="$root/build/fuzz"
jobs=${KORVO_FUZZ_JOBS:-2}

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVO_FUZZ=ON -DKORVO_TESTS=OFF >/dev/null
ninja -C "$build" -j"$jobs" >/dev/null

if [ $# -gt 0 ]; then
    targets="$*"
else
    targets=$(cd "$root/fuzz/corpus" && ls)
fi

# The targets write the files they read into a private folder below TMPDIR; memory is faster.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

summary="$build/fuzz-summary.$$.txt"
printf '%-24s %8s %12s %8s  %s\n' target seconds runs coverage result >"$summary"
found=0
for target in $targets; do
    work="$build/corpus/$target"
    findings="$build/findings/$target"
    log="$build/logs/$target.log"
    mkdir -p "$work" "$findings" "$(dirname "$log")"
    start=$(date +%s)
    status=0
    # -timeout: one input running longer counts as a hang; -rss_limit_mb / -malloc_limit_mb:
    # the process or a single allocation growing past the limit counts as a finding.
    "$build/bin/$target" "$work" "$root/fuzz/corpus/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=1024 -artifact_prefix="$findings/" -print_final_stats=1 \
        >"$log" 2>&1 || status=$?
    took=$(($(date +%s) - start))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    if [ "$status" -eq 0 ]; then
        result=ok
    else
        found=1
        artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
        result="FOUND (exit $status) ${artifact:-see $log}"
    fi
    printf '%-24s %8s %12s %8s  %s\n' "$target" "$took" "${runs:-?}" "${coverage:-?}" "$result" >>"$summary"
done
cat "$summary"
rm -f "$summary"
exit "$found"
