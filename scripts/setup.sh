#!/bin/sh
# Installs what Korvo needs to build, test and run on Debian 12, from Debian's own
# packages only. Safe to run again: apt skips what is already there.
set -eu

if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh: run as root (it installs Debian packages)" >&2
    exit 1
fi

PACKAGES="
    g++ lld cmake ninja-build make pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev unixodbc-dev libsqliteodbc odbc-postgresql
    postgresql xvfb xauth fonts-dejavu-core
    libsodium-dev libcups2-dev libcanberra-dev locales
    clang libclang-rt-14-dev clang-format
    libmuparser-dev liblua5.4-dev libluajit-5.1-dev
    imagemagick x11-utils xdotool poppler-utils openbox
    python3 sqlite3 libsqlite3-dev
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
fi

# One test program runs under a comma-decimal locale to prove the numeric locale stays "C".
if ! locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$'; then
    if ! grep -q '^cs_CZ.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo 'cs_CZ.UTF-8 UTF-8' >> /etc/locale.gen
    fi
    locale-gen >/dev/null
fi

# The PostgreSQL ODBC driver otherwise leaves a communication log in /tmp for every process.
if [ -f /etc/odbcinst.ini ]; then
    sed -i 's/^CommLog=1/CommLog=0/' /etc/odbcinst.ini
fi

echo "setup.sh: the machine is ready"
