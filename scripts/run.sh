#!/bin/sh
# Sets the machine up, builds the programs and runs the demo plant: the main program on the
# demo project in run mode, in a scratch installation of its own, and a second instance in
# another scratch installation (without a window) that serves the values the demo's DDE and
# OPC stations read from it.
#
# With a display the main program stays open in run mode; closing it ends the second one too.
# Without a display it runs on a virtual one: it takes a picture of the overview page at start
# and another some seconds later, opens the alarm window as a user does (Operation > Alarm
# Window) and takes a picture of it with the level alarm, ends both programs (run mode stops,
# the day's files are complete), prints the demo's report over that day's archive to PDF with
# the report generator, turns its first page into a picture, and prints where all of it is.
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
# Precompiled headers are cached only with these allowances.
export CCACHE_SLOPPINESS=pch_defines,time_macros

build="$root/build/run"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVO_TESTS=OFF >/dev/null
cmake --build "$build"
bin="$build/bin"

# Two scratch installations on one computer, each serving on a port of its own and reaching
# the other one as the computer KORVOPEER; they share a fresh network key.
scratch="$build/scratch"
rm -rf "$scratch"
mkdir -p "$scratch"
key="$scratch/network.key"
(
    umask 077
    od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$key"
    echo >>"$key"
)
port=$((20000 + $$ % 20000))
scripts/scratch.sh "$scratch/main" "$build" 127.0.0.1 "$port" "$((port + 1))" "$((port + 2))" "$key"
scripts/scratch.sh "$scratch/peer" "$build" 127.0.0.2 "$((port + 1))" "$port" "$((port + 2))" "$key"
main="$scratch/main"
peer="$scratch/peer"
program="$main/data/korvo"
echo "run.sh: the access level 0 password of both scratch installations is korvo-demo"

project=""
if [ -f "$main/demo/Demo.KPR" ]; then
    project="$main/demo/Demo.KPR"
fi

korvo=""
server=""
xvfb=""
# Ends a program as a service manager does (it stops run mode and writes its files), then
# waits for it.
end_program() {
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill -TERM "$1" 2>/dev/null || true
        tries=0
        while kill -0 "$1" 2>/dev/null && [ "$tries" -lt 300 ]; do
            tries=$((tries + 1))
            sleep 0.1
        done
        kill -KILL "$1" 2>/dev/null || true
    fi
    if [ -n "$1" ]; then
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    end_program "$korvo"
    end_program "$server"
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The peer: the same demo in run mode, without a window.
if [ -n "$project" ]; then
    (
        . "$peer/env"
        exec env QT_QPA_PLATFORM=offscreen "$bin/korvo" -run "$peer/demo/Demo.KPR"
    ) >"$peer/korvo.out" 2>&1 &
    server=$!
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    (
        . "$main/env"
        if [ -n "$project" ]; then
            "$bin/korvo" -run "$project"
        else
            "$bin/korvo"
        fi
    ) || true
    exit 0
fi

# No display: a virtual one on a free number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
tries=0
until xwininfo -root >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "run.sh: the virtual display did not start (see $scratch/xvfb.log)" >&2
        exit 1
    fi
    sleep 0.1
done

(
    . "$main/env"
    if [ -n "$project" ]; then
        exec env QT_QPA_PLATFORM=xcb "$bin/korvo" -run "$project"
    else
        exec env QT_QPA_PLATFORM=xcb "$bin/korvo"
    fi
) >"$main/korvo.out" 2>&1 &
korvo=$!
tries=0
until xwininfo -root -tree 2>/dev/null | grep -q '"[^"]*Korvo[^"]*"'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$korvo" 2>/dev/null; then
        echo "run.sh: the main window did not appear (see $main/korvo.out)" >&2
        exit 1
    fi
    sleep 0.1
done
# The first paint of the window, its bars and its pages settles before the picture is taken.
# A new installation's first start says that it has no settings file yet; the picture shows
# the window after that message has been acknowledged.
sleep 3
xdotool key --clearmodifiers Return
sleep 1
pictures="$scratch/pictures"
mkdir -p "$pictures"
import -window root "$pictures/overview-start.png"
# The plant moves on: the level follows the pump and the valve, the set point its schedule.
sleep 8
import -window root "$pictures/overview-later.png"

# The level alarm: the alarm window is opened from the run-mode menu as a user opens it.
# Alarms come while the level rises, so the window is opened once an alarm line is logged.
tries=0
until grep -qi 'level' "$program/archive/events.log" 2>/dev/null || [ "$tries" -gt 300 ]; do
    tries=$((tries + 1))
    sleep 0.2
done
window=$(xdotool search --name 'Korvo' | head -n 1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+o
sleep 0.5
xdotool key --clearmodifiers a
sleep 2
import -window root "$pictures/alarm-window.png"

# Run mode stops and both programs end in order, with their day files and archives complete.
end_program "$korvo"
korvo=""
end_program "$server"
server=""

# The report over the day's archive: from the first shift file of today, the whole day.
report=""
if [ -f "$main/demo/Demo.KRP" ]; then
    day=$(date +%Y%m%d)
    before=$(find "$program" -maxdepth 1 -name '*.pdf' | sort)
    (
        . "$main/env"
        exec env QT_QPA_PLATFORM=offscreen "$bin/korvorep" "$program/archive/$day.1" "$main/demo/Demo.KRP" \
            PRINT_AUTO 3 1 0 1440 0
    ) >"$main/korvorep.out" 2>&1 || true
    for file in $(find "$program" -maxdepth 1 -name '*.pdf' | sort); do
        case "$before" in
        *"$file"*) ;;
        *) report="$file" ;;
        esac
    done
fi

echo "run.sh: the overview page at start: $pictures/overview-start.png"
echo "run.sh: the overview page some seconds later: $pictures/overview-later.png"
echo "run.sh: the alarm window: $pictures/alarm-window.png"
if [ -n "$report" ]; then
    pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$report" "$pictures/report-page1"
    echo "run.sh: the report: $report"
    echo "run.sh: its first page: $pictures/report-page1.png"
else
    echo "run.sh: no report was printed (see $main/korvorep.out)"
fi
echo "run.sh: the programs' settings, logs and archives are in $program and $peer/data/korvo"
