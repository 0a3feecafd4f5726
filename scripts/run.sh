#!/bin/sh
# Sets the machine up, builds the programs and runs the demo plant: the main program on the
# demo project in run mode, in a scratch installation of its own, and a second instance in
# another scratch installation (without a window) that serves the values the demo's DDE and
# OPC stations read from it.
#
# With a display the main program stays open in run mode; closing it ends the second one too.
# Without a display it runs on a virtual one: it takes a picture of the overview page at start
# and another some seconds later, presses the valve's button and the set point's 20 m3/h
# button as an operator does and takes a picture of what they did, and one of the alarm window
# with the level alarm (which comes up by itself, else it is opened from Operation > Alarm
# Window), ends both programs as a service manager does (run mode stops, the day's files are
# complete), prints the demo's report over the hours of the run to PDF with the report
# generator, turns its first page into a picture, takes one of the report launcher on the demo's
# report document, and prints where all of it is.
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

# Two scratch installations on one computer, each serving on a loopback address of its own
# (the main one 127.0.0.1, the peer 127.0.0.2) and reaching the other one as the computer
# KORVOPEER; they share a fresh network key.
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
scripts/scratch.sh "$scratch/main" "$build" 127.0.0.1 127.0.0.2 "$port" "$((port + 1))" "$key"
scripts/scratch.sh "$scratch/peer" "$build" 127.0.0.2 127.0.0.1 "$port" "$((port + 1))" "$key"
main="$scratch/main"
peer="$scratch/peer"
program="$main/data/korvo"
echo "run.sh: the access level 0 password of both scratch installations is korvo-demo"
# The main installation's recipes: receipt.dat names its copy of the demo's data file as the
# variant "Standard" of "Tank fill", which the settings file makes current (its running index
# 1, 16 bits at offset 4363), so that the overview's recipe texts show them.
env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$bin/korvodemo" --recipes "$main/demo" "$program"
printf '\001\000' | dd of="$program/korvo.cof" bs=1 seek=4363 conv=notrunc status=none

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

# The peer: the same demo in run mode, without a window. It serves before the main program
# starts, whose stations connect to it when its run mode starts.
if [ -n "$project" ]; then
    (
        . "$peer/env"
        exec env QT_QPA_PLATFORM=offscreen "$bin/korvo" -run "$peer/demo/Demo.KPR"
    ) >"$peer/korvo.out" 2>&1 &
    server=$!
    peer_started=$(date +%s)
    tries=0
    until grep -q 'Run mode started' "$peer/data/korvo/korvo.log" 2>/dev/null || [ "$tries" -gt 300 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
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
run_started=$(date +%s)
tries=0
until xwininfo -root -tree 2>/dev/null | grep -q '"[^"]*Korvo[^"]*"'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$korvo" 2>/dev/null; then
        echo "run.sh: the main window did not appear (see $main/korvo.out)" >&2
        exit 1
    fi
    sleep 0.1
done
# Messages of the start (a new installation has no settings file yet, and whatever run start
# has to say) are acknowledged as a user does, until the project's window has been quiet for
# a while. Without a window manager a window gets the keys once it has the focus.
acknowledge_messages() {
    quiet=0
    tries=0
    while [ "$quiet" -lt 4 ] && [ "$tries" -lt 120 ]; do
        tries=$((tries + 1))
        found=""
        for box in $(xdotool search --onlyvisible --name '^Korvo$' 2>/dev/null); do
            width=$(xdotool getwindowgeometry "$box" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
            if [ -n "$width" ] && [ "$width" -lt 800 ]; then
                xdotool windowfocus --sync "$box" 2>/dev/null || true
                xdotool key --clearmodifiers Return
                found=yes
            fi
        done
        if [ -z "$found" ] && xdotool search --onlyvisible --name ' - Korvo$' >/dev/null 2>&1; then
            quiet=$((quiet + 1))
        else
            quiet=0
        fi
        sleep 0.5
    done
}
# The alarm window comes up by itself with the first alarm; the user drags it aside to see the
# plant (its Hide button needs a log-in).
alarms_aside() {
    for alarms in $(xdotool search --onlyvisible --name '^Alarms' 2>/dev/null); do
        xdotool windowmove "$alarms" 600 560
    done
    sleep 1
}
acknowledge_messages
# The main window takes the whole screen, as a user maximises it.
window=$(xdotool search --onlyvisible --name ' - Korvo$' | head -n 1)
if [ -z "$window" ]; then
    window=$(xdotool search --onlyvisible --name 'Korvo' | head -n 1)
fi
xdotool windowmove "$window" 0 0 windowsize "$window" 1280 800
sleep 1
alarms_aside
pictures="$scratch/pictures"
mkdir -p "$pictures"
import -window root "$pictures/overview-start.png"
# The plant moves on: the level follows the pump and the valve, the set point its schedule.
sleep 8
# The peer's stations found no main program at the peer's run start; its DDE station tries again
# 30 s later (its OPC station 60 s later), and only then does its write reach "Written by the
# peer". The later picture waits for that attempt.
if [ -n "${peer_started:-}" ]; then
    left=$((peer_started + 33 - $(date +%s)))
    if [ "$left" -gt 0 ]; then
        sleep "$left"
    fi
fi
acknowledge_messages
alarms_aside
import -window root "$pictures/overview-later.png"

# The operator at work (the demo's system variable switches operator input on): the valve's
# button closes the valve, the set point's preset button enters 20 m3/h. The page is found on
# the screen by the pump's button, green while the pump runs, at (40, 114) on the page.
page_origin() {
    import -window root -depth 8 ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace():
        at += 1
    if data[at:at + 1] == b"#":
        at = data.index(b"\n", at)
        continue
    end = at
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[at:end])
    at = end
width, height = int(fields[1]), int(fields[2])
pixels = data[at + 1:]
green = bytes((128, 224, 128))
for y in range(height):
    row = pixels[y * width * 3:(y + 1) * width * 3]
    for x in range(0, width * 3, 3):
        if row[x:x + 3] == green:
            print(x // 3 - 40, y - 114)
            sys.exit(0)
'
}
press_on_page() {
    xdotool mousemove "$(($1 + $3))" "$(($2 + $4))" click 1
    sleep 1
}
# Nobody logged in may look, not operate: the operator logs in first (Operation > Log In, the
# password of level 0 in its field, which the focus reaches from the checked level's button).
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+o
sleep 0.5
xdotool key --clearmodifiers l
sleep 1
login=$(xdotool search --onlyvisible --name '^Log In$' 2>/dev/null | head -n 1)
if [ -n "$login" ]; then
    xdotool windowfocus --sync "$login" 2>/dev/null || true
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 korvo-demo
    xdotool key --clearmodifiers Tab Return
    sleep 1
else
    echo "run.sh: the log-in dialog did not open" >&2
fi
origin=$(page_origin || true)
if [ -n "$origin" ]; then
    set -- $origin
    press_on_page "$1" "$2" 640 139
    press_on_page "$1" "$2" 87 323
    sleep 2
    import -window root "$pictures/overview-pressed.png"
else
    echo "run.sh: the overview page was not found on the screen; nothing was pressed" >&2
fi

# The level alarm: once it is raised (the level passes a limit) the alarm window comes up by
# itself; were it not, it is opened from the run-mode menu (Operation > Alarm Window).
tries=0
until grep -q 'Tank T1 level' "$program/archive/events.log" 2>/dev/null ||
    xdotool search --onlyvisible --name '^Alarms' >/dev/null 2>&1 || [ "$tries" -gt 600 ]; do
    tries=$((tries + 1))
    sleep 0.2
done
if ! xdotool search --onlyvisible --name '^Alarms' >/dev/null 2>&1; then
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers alt+o
    sleep 0.5
    xdotool key --clearmodifiers a
    sleep 2
fi
# The user pulls it over the page to read it.
for alarms in $(xdotool search --onlyvisible --name '^Alarms' 2>/dev/null); do
    xdotool windowmove "$alarms" 120 160
done
sleep 1
import -window root "$pictures/alarm-window.png"

# The other pages: the demo opens its overview maximised, so every page window opens maximised
# over it, where the overview lies; the overview's place found above serves them all (else the
# place of a maximised page under the tool bar). The user presses the overview's button of a
# page, looks, and goes back with the page's "< Overview" button.
if [ -n "${origin:-}" ]; then
    set -- $origin
    page_x=$1
    page_y=$2
else
    page_x=0
    page_y=47
fi
page_click() {
    xdotool mousemove "$((page_x + $1))" "$((page_y + $2))" click 1
}
for page in "140 222 profile 130 451" "465 450 instruments 130 451" "650 451 flows 130 451" \
    "650 362 motion 670 451" "650 404 plant-state 130 451" "640 222 trends 670 459"; do
    set -- $page
    alarms_aside
    page_click "$1" "$2"
    sleep 3
    import -window root "$pictures/$3.png"
    page_click "$4" "$5"
    sleep 1
done
# A trend window (before the instance below, whose window puts the editor's menus in the menu
# bar): Operation > Trend Graph... opens the settings sheet on its variable page with
# the focus in the search box, which holds the name of the list's first row; the user selects
# that name (End, Shift+Home) and types LEVEL over it, which becomes curve 1, and confirms with
# Return. The live window comes up beside the page and fills as the
# run goes on; the user closes it after the picture.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+o
sleep 0.5
xdotool key --clearmodifiers t
sleep 2
for sheet in $(xdotool search --onlyvisible --name '^Trend graph settings$' 2>/dev/null); do
    xdotool windowfocus --sync "$sheet" 2>/dev/null || true
done
sleep 0.5
xdotool key --clearmodifiers End shift+Home || true
xdotool type --delay 20 LEVEL || true
sleep 0.5
xdotool key --clearmodifiers Return || true
sleep 8
trend=$(xdotool search --onlyvisible --name '^Trend graph 1$' 2>/dev/null | head -n 1)
if [ -n "$trend" ]; then
    xdotool windowmove "$trend" 560 120 windowsize "$trend" 640 420 2>/dev/null || true
    sleep 6
    import -window root "$pictures/trend-window.png"
    xdotool windowclose "$trend" 2>/dev/null || true
    sleep 1
fi

# An instance of the template page "Unit": the overview's "Pump unit..." switch opens it in a
# window of its own at the press, where it stays open.
alarms_aside
page_click 140 67
sleep 3
import -window root "$pictures/instance.png"

# The schedules: the user opens Operation > Schedules..., looks, and closes it with Escape
# (nothing was changed, so nothing is asked).
alarms_aside
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+o
sleep 0.5
xdotool key --clearmodifiers h
sleep 2
import -window root "$pictures/schedules.png"
xdotool key --clearmodifiers Escape
sleep 1

# The input overview: Operation > Input Overview shows the live values; Escape hides it.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+o
sleep 0.5
xdotool key --clearmodifiers i
sleep 3
import -window root "$pictures/input-overview.png"
xdotool key --clearmodifiers Escape
sleep 1

# The server status: Operation > Server Status... lists the demo's stations with their servers
# and states (by now both peer stations have made their second attempt); Escape closes it.
alarms_aside
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+o
sleep 0.5
xdotool key --clearmodifiers s
sleep 2
import -window root "$pictures/server-status.png"
xdotool key --clearmodifiers Escape
sleep 1

# Run mode stops and both programs end in order, with their day files and archives complete.
end_program "$korvo"
korvo=""
end_program "$server"
server=""

# The report over the run: from the day's first shift file, the whole hours the run touched
# (minutes from midnight, type 3), so that its trend spans the run. The report prints on the
# PDF printer into the folder the report generator runs in.
report=""
if [ -f "$main/demo/Demo.KRP" ]; then
    day=$(date +%Y%m%d)
    first_minute=0
    if [ "$(date -d "@$run_started" +%Y%m%d)" = "$day" ]; then
        first_minute=$(($(date -d "@$run_started" +%-H) * 60))
    fi
    last_minute=$(($(date +%-H) * 60 + $(date +%-M) + 1))
    length=$(((last_minute + 59) / 60 * 60 - first_minute))
    rm -f "$main/Demo.pdf"
    (
        . "$main/env"
        cd "$main"
        exec env QT_QPA_PLATFORM=offscreen "$bin/korvorep" "$program/archive/$day.1" "$main/demo/Demo.KRP" \
            PRINT_AUTO 3 1 "$first_minute" "$length" 0
    ) >"$main/korvorep.out" 2>&1 || true
    if [ -f "$main/Demo.pdf" ]; then
        report="$main/Demo.pdf"
    fi
    # Report 1, the level's first excursion above 7 m (type 6, scan 1), into DemoScan.pdf. A scan
    # reads from the file it is given on, so it starts at the day's first shift file the run
    # wrote (a run in the afternoon writes only the later shifts' files).
    scan_file="$program/archive/$day.1"
    for shift in 1 2 3 4 5 6 7 8 9; do
        if [ -f "$program/archive/$day.$shift" ]; then
            scan_file="$program/archive/$day.$shift"
            break
        fi
    done
    rm -f "$main/DemoScan.pdf"
    (
        . "$main/env"
        cd "$main"
        exec env QT_QPA_PLATFORM=offscreen "$bin/korvorep" "$scan_file" "$main/demo/Demo.KRP" \
            PRINT_AUTO 6 1 1
    ) >"$main/korvorep-scan.out" 2>&1 || true
    # Report 2, the level's control chart over the same hours, into DemoChart.pdf.
    rm -f "$main/DemoChart.pdf"
    (
        . "$main/env"
        cd "$main"
        exec env QT_QPA_PLATFORM=offscreen "$bin/korvorep" "$program/archive/$day.1" "$main/demo/Demo.KRP" \
            PRINT_AUTO 3 1 "$first_minute" "$length" 2
    ) >"$main/korvorep-chart.out" 2>&1 || true
fi

# The demo's database report (report 3: its own table settings and a head statement) from the
# archive database the run filled (database mode "d": the start in calendar seconds, the length
# in minutes), over the run's whole hours, into "DemoDatabase.pdf".
report_db=""
if [ -f "$main/demo/Demo.KRP" ] && [ -f "$program/archive/archive.db" ]; then
    hour_start=$((run_started / 3600 * 3600))
    db_length=$((($(date +%s) - hour_start + 3599) / 3600 * 60))
    rm -f "$main/DemoDatabase.pdf"
    (
        . "$main/env"
        cd "$main"
        exec env QT_QPA_PLATFORM=offscreen "$bin/korvorep" d "$main/demo/Demo.KRP" \
            PRINT_AUTO 3 1 "$hour_start" "$db_length" 3
    ) >"$main/korvorep-db.out" 2>&1 || true
    if [ -f "$main/DemoDatabase.pdf" ]; then
        report_db="$main/DemoDatabase.pdf"
    fi
fi

# The report launcher on the demo's report document, as a user left it: the retrieval folder's
# day files of today, shift 1, the whole file (its choices seeded in the scratch registry).
launcher=""
if [ -f "$main/demo/Demo.KRP" ]; then
    now=$(date +%s)
    {
        printf '\n%s\n' '[HKEY_LOCAL_MACHINE\SOFTWARE\HALM\Korvo\RepLaunch]'
        printf '"LastOpenFile"="%s"\n' "$main/demo/Demo.KRP"
        printf '%s\n' '"Used"=hex:01,00,00,00,00'
        printf '"%s"=dword:00000001\n' "$main/demo/Demo.KRP"
        printf '\n%s\n' '[HKEY_LOCAL_MACHINE\SOFTWARE\HALM\Korvo\RepLaunch\1]'
        printf '%s\n' '"PathSelect"="from retrieval directory"' '"Protocol"="Hourly values"' \
            '"Action"=dword:00000001' '"SelectedShift"=dword:00000000' '"SchPrint"=dword:00000001'
        printf '"DateFromTime"=dword:%08x\n"DateToTime"=dword:%08x\n' "$now" "$now"
    } >>"$main/registry/HKEY_LOCAL_MACHINE.reg"
    (
        . "$main/env"
        exec env QT_QPA_PLATFORM=xcb "$bin/kreprun"
    ) >"$main/kreprun.out" 2>&1 &
    launcher=$!
    tries=0
    until xdotool search --onlyvisible --name '^KorvoRep Launcher$' >/dev/null 2>&1 || [ "$tries" -gt 100 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    sleep 1
    import -window "$(xdotool search --onlyvisible --name '^KorvoRep Launcher$' | head -n 1)" \
        "$pictures/report-launcher.png" 2>/dev/null || import -window root "$pictures/report-launcher.png"
    end_program "$launcher"
fi

# The library manager on the demo's graphic library, opened as the last library of its settings
# file (the scratch installation's access level is 0); it shows the library's stored windows.
if [ -f "$main/demo/Demo.klb" ] && [ -x "$bin/korvolib" ]; then
    {
        printf 'COF310\000'
        printf '%s' "$main/demo/Demo.klb" | tr '/' '\\'
        head -c $((256 - ${#main} - 14)) /dev/zero
        printf '\001\000\001\000\001\000\001\000\000\000'
    } >"$program/korvolib.cof"
    (
        . "$main/env"
        exec env QT_QPA_PLATFORM=xcb "$bin/korvolib"
    ) >"$main/korvolib.out" 2>&1 &
    library=$!
    tries=0
    until xdotool search --onlyvisible --name 'KorvoLib' >/dev/null 2>&1 || [ "$tries" -gt 100 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    sleep 2
    # The main window's title names the library once it is open; without a window id, import
    # would wait for a click, so the screen is taken instead.
    library_window=$(xdotool search --onlyvisible --name 'KorvoLib' 2>/dev/null | head -n 1)
    if [ -n "$library_window" ]; then
        import -window "$library_window" "$pictures/library-manager.png" 2>/dev/null ||
            import -window root "$pictures/library-manager.png"
    else
        import -window root "$pictures/library-manager.png"
    fi
    end_program "$library"
fi

echo "run.sh: the overview page at start: $pictures/overview-start.png"
if [ -f "$pictures/library-manager.png" ]; then
    echo "run.sh: the library manager on the demo's graphic library: $pictures/library-manager.png"
fi
echo "run.sh: the overview page some seconds later: $pictures/overview-later.png"
if [ -f "$pictures/overview-pressed.png" ]; then
    echo "run.sh: the overview page after the valve's and the set point's buttons: $pictures/overview-pressed.png"
fi
echo "run.sh: the alarm window: $pictures/alarm-window.png"
echo "run.sh: the profile page: $pictures/profile.png"
echo "run.sh: the instruments, flows, motion and plant state pages: $pictures/instruments.png," \
    "$pictures/flows.png, $pictures/motion.png, $pictures/plant-state.png"
echo "run.sh: an instance of the template page Unit, opened by its switch: $pictures/instance.png"
echo "run.sh: the trends page: $pictures/trends.png"
echo "run.sh: the scheduling dialog in run mode: $pictures/schedules.png"
echo "run.sh: the input overview in run mode: $pictures/input-overview.png"
echo "run.sh: the server status dialog in run mode: $pictures/server-status.png"
if [ -f "$pictures/trend-window.png" ]; then
    echo "run.sh: a live trend window opened from the run-mode menu: $pictures/trend-window.png"
fi
if [ -n "$launcher" ]; then
    echo "run.sh: the report launcher on the demo's report document: $pictures/report-launcher.png"
fi
if [ -n "$report" ]; then
    pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$report" "$pictures/report-page1"
    echo "run.sh: the report: $report"
    echo "run.sh: its first page: $pictures/report-page1.png"
fi
if [ -n "$report_db" ]; then
    pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$report_db" "$pictures/report-db-page1"
    echo "run.sh: the report from the archive database: $report_db"
    echo "run.sh: its first page: $pictures/report-db-page1.png"
else
    echo "run.sh: no report was printed (see $main/korvorep.out)"
fi
if [ -f "$main/DemoScan.pdf" ]; then
    pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$main/DemoScan.pdf" "$pictures/report-scan"
    echo "run.sh: the level's first excursion above 7 m: $main/DemoScan.pdf, $pictures/report-scan.png"
fi
if [ -f "$main/DemoChart.pdf" ]; then
    pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$main/DemoChart.pdf" "$pictures/report-chart"
    echo "run.sh: the level's control chart: $main/DemoChart.pdf, $pictures/report-chart.png"
fi
echo "run.sh: the programs' settings, logs and archives are in $program and $peer/data/korvo"
