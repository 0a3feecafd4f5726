#!/bin/sh
# The format check of the test command, in a small repository of its own: a clean clone of main
# passes even where main holds a file that drifts, a branch that adds a drifting file fails
# naming it, the same branch with the file formatted passes, and a drifting change not yet
# committed fails on main too.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v clang-format >/dev/null 2>&1; then
    echo "no clang-format: the format check is not tested"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

repo="$work/repo"
mkdir -p "$repo/scripts" "$repo/lib"
cp "$root/scripts/check-format.sh" "$repo/scripts/"
cp "$root/.clang-format" "$repo/"
cd "$repo"
git init -q -b main
git config user.email check@example.com
git config user.name check
printf 'int  drifting( ) {return 1;}\n' >lib/Old.cpp
git add -A
git commit -qm "main"

scripts/check-format.sh >"$work/out" 2>&1 || { cat "$work/out"; fail "a clean main failed"; }

git checkout -q -b change
printf 'int  added( ) {return 2;}\n' >lib/New.cpp
git add -A
git commit -qm "change"
if scripts/check-format.sh >"$work/out" 2>&1; then
    fail "a drifting file of the change passed"
elif ! grep -q "^lib/New.cpp: " "$work/out" || grep -q "lib/Old.cpp" "$work/out"; then
    cat "$work/out"
    fail "the report does not name the change's file alone"
fi

clang-format -i lib/New.cpp
git commit -qam "formatted"
scripts/check-format.sh >"$work/out" 2>&1 || { cat "$work/out"; fail "a formatted change failed"; }

git checkout -q main
printf 'int  later( ) {return 3;}\n' >lib/Later.cpp
if scripts/check-format.sh >"$work/out" 2>&1; then
    fail "a drifting file not yet committed passed"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "the format check holds"
