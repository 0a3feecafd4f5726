#!/bin/sh
# Makes a scratch installation of the programs in a folder of its own, for the run command
# and the test that runs two instances side by side:
#   <folder>/registry          the installation's registry (KORVO_REGISTRY) with the network key
#   <folder>/data/korvo        the program folder (settings, logs, day files in archive/)
#   <folder>/runtime           the private run-time folder (the single-instance channel)
#   <folder>/demo              a copy of the demo project the build wrote
#   <folder>/env               the environment of a program of this installation (sh syntax)
#
# usage: scratch.sh <folder> <build folder> <own address> <peer address> <DDE port> <COM port>
#                   <key file>
# The installation serves network DDE on <own address>:<DDE port> and network COM on
# <own address>:<COM port>; the computer KORVOPEER, which the demo's peer stations name, is the
# installation listening on <peer address>. Both layers prove the key of <key file> (64
# hexadecimal digits). Level 0's password is "korvo-demo". The settings file has the run's
# archive switches on (day archive file, values and events into the archive database) and
# event lines going to the event log file, and names the demo's graphic library; the
# installation's OPC server is registered. An
# existing <folder> is emptied first.
set -eu

if [ $# -ne 7 ]; then
    sed -n '2,18p' "$0" >&2
    exit 2
fi
folder=$1
build=$2
address=$3
peer=$4
port=$5
comPort=$6
key=$7

rm -rf "$folder"
mkdir -p "$folder/registry" "$folder/data/korvo/archive" "$folder/runtime" "$folder/demo"
chmod 700 "$folder/runtime" "$folder/registry" "$folder/data" "$folder/data/korvo" "$folder/data/korvo/archive"
folder=$(cd "$folder" && pwd)
program="$folder/data/korvo"
{
    printf '%s\n\n' 'REGEDIT4'
    printf '%s\n' '[HKEY_LOCAL_MACHINE\SOFTWARE\HALM\Korvo]'
    printf '"ExeFile"="%s"\n' "$program"
    printf '"ArchiveFile"="%s"\n' "$program/archive"
    printf '"DearchiveFile"="%s"\n' "$program/archive"
    printf '"DataFile"="%s"\n' "$program"
    printf '%s\n' '"Language"="ENGLISH"'
    printf '%s\n' '"NetworkDde"=dword:00000001'
    printf '"NetworkDdeAddress"="%s"\n' "$address"
    printf '"NetworkDdePort"=dword:%08x\n' "$port"
    printf '%s\n' '"NetworkCom"=dword:00000001'
    printf '"NetworkComAddress"="%s"\n' "$address"
    printf '"NetworkComPort"=dword:%08x\n' "$comPort"
    printf '\n%s\n' '[HKEY_LOCAL_MACHINE\SOFTWARE\HALM\Korvo\DdeShares\KorvoParameter]'
    printf '%s\n' '"Service"="Korvo"'
    printf '%s\n' '"Topic"="Parameter"'
    printf '\n%s\n' '[HKEY_LOCAL_MACHINE\SOFTWARE\HALM\Korvo\Computers\KORVOPEER]'
    printf '"Address"="%s"\n' "$peer"
} >"$folder/registry/HKEY_LOCAL_MACHINE.reg"
# Network DDE and network COM prove the installation key that both sides hold.
(
    umask 077
    cp "$key" "$folder/registry/dde-network.key"
    cp "$key" "$folder/registry/com-network.key"
)
chmod 600 "$folder/registry/dde-network.key" "$folder/registry/com-network.key"
{
    printf 'KORVO_REGISTRY=%s\n' "$folder/registry"
    printf 'XDG_DATA_HOME=%s\n' "$folder/data"
    printf 'XDG_RUNTIME_DIR=%s\n' "$folder/runtime"
    printf 'export KORVO_REGISTRY XDG_DATA_HOME XDG_RUNTIME_DIR\n'
} >"$folder/env"

# The installation's initial passwords: level 0 gets the demo password, the others are locked.
printf '%s\n' korvo-demo | env KORVO_REGISTRY="$folder/registry" "$build/bin/korvosetpw" >/dev/null

# The installation's OPC server is registered as a user registers it ("korvo -regserver"): the
# class and its ProgID "HALM.OPC_Korvo.1", by which the demo's OPC station names the peer's server.
(
    . "$folder/env"
    exec env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/bin/korvo" -regserver
) >"$folder/regserver.out" 2>&1 || true
if ! grep -q 'HALM.OPC_Korvo.1' "$folder/registry/HKEY_CLASSES_ROOT.reg" 2>/dev/null; then
    echo "scratch.sh: the OPC server was not registered (see $folder/regserver.out)" >&2
    exit 1
fi

# The OPC server browser component, registered by the registration tool as a user registers a
# component library (a build without the component or the tool has nothing to register).
if [ -x "$build/bin/korvoregsvr" ] && [ -f "$build/bin/libbrowser.so" ]; then
    if ! env KORVO_REGISTRY="$folder/registry" "$build/bin/korvoregsvr" /s "$build/bin/libbrowser.so"; then
        echo "scratch.sh: the OPC server browser was not registered" >&2
        exit 1
    fi
fi

# The demo project and its companion files; the shift calendar (so that run mode writes day
# archive files) goes into the program folder.
# Only the project's own files and the pictures its pages show: the build folder holds the
# build's files beside them.
for file in "$build/demo"/Demo.* "$build/demo"/*.bmp; do
    if [ -f "$file" ]; then
        cp "$file" "$folder/demo/"
    fi
done
if [ -f "$build/demo/shiftcal.dat" ]; then
    cp "$build/demo/shiftcal.dat" "$program/shiftcal.dat"
fi

# The settings file as the program writes it at its first start (ended as a service manager
# ends it), with the switches that the archive and output pages of the program options set:
# the day archive file (offset 4843), values (4831) and events (4885, 4889) into the archive
# database, event lines (4805) into the event log file (4867).
(
    . "$folder/env"
    exec env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/bin/korvo"
) >"$folder/first-start.out" 2>&1 &
first=$!
tries=0
until [ -s "$program/korvo.log" ] || [ "$tries" -gt 600 ]; do
    tries=$((tries + 1))
    sleep 0.1
done
sleep 0.5
kill -TERM "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true
cof="$program/korvo.cof"
if [ ! -s "$cof" ]; then
    echo "scratch.sh: the program wrote no settings file (see $folder/first-start.out)" >&2
    exit 1
fi
set_bytes() {
    printf "$2" | dd of="$cof" bs=1 seek="$1" conv=notrunc status=none
}
set_bytes 4805 '\001\000'
for offset in 4831 4843 4867 4885 4889; do
    set_bytes "$offset" '\001\000\000\000'
done
# The demo's graphic library, which the program loads at every start: its path in the
# program's form (backslashes) in the 255-byte field at 4905, ended by a zero byte.
if [ -f "$folder/demo/Demo.klb" ]; then
    library=$(printf '%s' "$folder/demo/Demo.klb" | tr '/' '\\')
    if [ "${#library}" -lt 255 ]; then
        { printf '%s' "$library"; printf '\000'; } | dd of="$cof" bs=1 seek=4905 conv=notrunc status=none
    fi
fi
