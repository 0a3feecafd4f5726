#!/bin/sh
# Sets the machine up, builds everything with the sanitizers and runs every test, with a
# throwaway PostgreSQL server for the database tests.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "$(id -u)" -eq 0 ]; then
    scripts/setup.sh
else
    echo "test.sh: not root, skipping the package set-up"
fi

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# Precompiled headers are cached only with these allowances.
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_MAXSIZE=5G

# The cheap checks first, so that a fault they find costs seconds rather than a build: the
# layers and the map hold, and the files the change touches are formatted.
scripts/check-layers.sh
scripts/check-format.sh

build="$root/build/test"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVO_SANITIZE=ON -DKORVO_WERROR=ON -DKORVO_TESTS=ON >/dev/null
cmake --build "$build"

pgroot=$(mktemp -d /tmp/korvo-pg-XXXXXX)
trap '"$root/scripts/pg.sh" stop "$pgroot"' EXIT INT TERM
scripts/pg.sh start "$pgroot"
. "$pgroot/env"
export KORVO_REQUIRE_PG=1

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest -j"$(nproc)" --output-on-failure --timeout 600
