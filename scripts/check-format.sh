#!/bin/sh
# Checks that the C++ sources and headers a change touches are as clang-format (.clang-format)
# leaves them, and names each one that is not. The change is what the checkout holds beyond
# the merge base with main (main, else origin/main), committed or not; on main itself, or
# where no main is known, only what is not committed. A clean clone of main therefore checks
# nothing and passes.
#   scripts/check-format.sh [base]     (a revision to compare with instead)
# Exits 1 when a file drifts; without clang-format or outside a git checkout it says so and
# passes.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if ! command -v clang-format >/dev/null 2>&1; then
    echo "check-format.sh: no clang-format on this machine, nothing checked"
    exit 0
fi
if ! git rev-parse --verify -q HEAD >/dev/null 2>&1; then
    echo "check-format.sh: not a git checkout with a commit, nothing checked"
    exit 0
fi

base=${1:-}
if [ -z "$base" ]; then
    base=HEAD
    for main in main origin/main; do
        if git rev-parse --verify -q "$main^{commit}" >/dev/null 2>&1; then
            base=$(git merge-base HEAD "$main" 2>/dev/null || echo HEAD)
            break
        fi
    done
fi

files=$(
    {
        git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h'
        git ls-files --others --exclude-standard -- '*.cpp' '*.h'
    } | sort -u
)
drifting=0
for file in $files; do
    [ -f "$file" ] || continue
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "$file: not as clang-format leaves it (clang-format -i $file)"
        drifting=1
    fi
done
exit "$drifting"
