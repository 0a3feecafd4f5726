#!/bin/sh
# Sets the machine up, builds the programs and starts the main program on the demo project.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "$(id -u)" -eq 0 ]; then
    scripts/setup.sh
else
    echo "run.sh: not root, skipping the package set-up"
fi

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true

build="$root/build/run"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVO_TESTS=OFF >/dev/null
cmake --build "$build"

if [ ! -x "$build/bin/korvo" ]; then
    echo "run.sh: the libraries are built in $build/bin; the main program korvo is not part of this build yet."
    exit 0
fi
