#!/bin/sh
# Sets the machine up, builds the programs and starts the main program on the demo project,
# in a scratch installation of its own. Without a display it runs on a virtual one, takes a
# picture of the main window, prints where it is and ends the program.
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

# The scratch installation: registry folder, program folder with its archive folder, and a
# private run-time folder (where the program's single-instance channel lives).
scratch="$build/scratch"
rm -rf "$scratch"
mkdir -p "$scratch/registry" "$scratch/data/korvo/archive" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export KORVO_REGISTRY="$scratch/registry"
export XDG_DATA_HOME="$scratch/data"
export XDG_RUNTIME_DIR="$scratch/runtime"
program="$scratch/data/korvo"
{
    printf '%s\n\n' 'REGEDIT4'
    printf '%s\n' '[HKEY_LOCAL_MACHINE\SOFTWARE\HALM\Korvo]'
    printf '"ExeFile"="%s"\n' "$program"
    printf '"ArchiveFile"="%s"\n' "$program/archive"
    printf '"DearchiveFile"="%s"\n' "$program/archive"
    printf '"DataFile"="%s"\n' "$program"
    printf '%s\n' '"Language"="ENGLISH"'
} >"$KORVO_REGISTRY/HKEY_LOCAL_MACHINE.reg"

# The installation's initial passwords: level 0 gets the demo password, the others are locked.
demo_password=korvo-demo
printf '%s\n' "$demo_password" | "$bin/korvosetpw" >/dev/null
echo "run.sh: the access level 0 password of this scratch installation is $demo_password"

# The demo project, when the build made one, is opened at start and heads the recent files;
# the settings file written when the program closes then names it as the last project.
set --
demo="$build/demo/Demo.KPR"
if [ -f "$demo" ]; then
    {
        # In the registry's text form a backslash of the value is written twice.
        printf '%s\n\n' 'REGEDIT4'
        printf '%s\n' '[HKEY_CURRENT_USER\Software\Halm\Korvo\Recent File List]'
        printf '"File1"="%s"\n' "$(printf '%s' "$demo" | sed 's|/|\\\\|g')"
    } >"$KORVO_REGISTRY/HKEY_CURRENT_USER.reg"
    chmod 600 "$KORVO_REGISTRY/HKEY_CURRENT_USER.reg"
    set -- "$demo"
fi
# The shift calendar of the default week (06:00, 14:00 and 22:00 on working days), so that
# run mode writes day archive files.
if [ -f "$build/demo/shiftcal.dat" ]; then
    cp "$build/demo/shiftcal.dat" "$program/shiftcal.dat"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin/korvo" "$@"
fi

# No display: a virtual one on a free number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
korvo=""
cleanup() {
    if [ -n "$korvo" ]; then
        kill "$korvo" 2>/dev/null || true
        wait "$korvo" 2>/dev/null || true
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 1' INT TERM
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

QT_QPA_PLATFORM=xcb "$bin/korvo" "$@" >"$scratch/korvo.out" 2>&1 &
korvo=$!
tries=0
until xwininfo -root -tree 2>/dev/null | grep -q '"[^"]*Korvo[^"]*"'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$korvo" 2>/dev/null; then
        echo "run.sh: the main window did not appear (see $scratch/korvo.out)" >&2
        exit 1
    fi
    sleep 0.1
done
# The first paint of the window and its bars settles before the picture is taken. A new
# installation's first start says that it has no settings file yet; the picture shows the
# window after that message has been acknowledged.
sleep 2
if command -v xdotool >/dev/null 2>&1; then
    xdotool key --clearmodifiers Return
    sleep 1
fi
shot="$scratch/korvo.png"
import -window root "$shot"
echo "run.sh: a picture of the main window is in $shot"

# The program ends as the user ends it (Alt+F4, so it writes its settings file); the exit
# trap ends it otherwise.
if command -v xdotool >/dev/null 2>&1; then
    xdotool key --clearmodifiers alt+F4
    tries=0
    while kill -0 "$korvo" 2>/dev/null && [ "$tries" -lt 50 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    if ! kill -0 "$korvo" 2>/dev/null; then
        wait "$korvo" 2>/dev/null || true
        korvo=""
        echo "run.sh: the program has ended; its settings and log are in $program"
    fi
fi
