#!/bin/sh
# A throwaway PostgreSQL cluster for the tests: on a free loopback port, under a temporary
# folder, reachable only from this machine.
#   scripts/pg.sh start <folder>   starts it and writes <folder>/env (shell exports)
#   scripts/pg.sh stop <folder>    stops it and removes the folder
#   scripts/pg.sh kill <folder>    stops it at once, as a crash would, keeping its data
#   scripts/pg.sh restart <folder> starts a killed (or stopped) cluster again on its port
set -eu

cmd=${1:-}
root=${2:-}
if [ -z "$cmd" ] || [ -z "$root" ]; then
    echo "usage: $0 start|stop|kill|restart <folder>" >&2
    exit 2
fi

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$PGBIN" ]; then
    echo "pg.sh: PostgreSQL is not installed (run scripts/setup.sh)" >&2
    exit 1
fi

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# From a random start, so that a killed cluster's port is seldom taken by another test's
# cluster before its restart.
free_port() {
    port=$((54330 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 600))
    while ss -ltnH 2>/dev/null | awk '{print $4}' | grep -q ":$port\$"; do
        port=$((port + 1))
    done
    echo "$port"
}

case "$cmd" in
start)
    mkdir -p "$root"
    chmod 700 "$root"
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres:postgres "$root"
    fi
    as_owner "$PGBIN/initdb" -D "$root/data" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=scram-sha-256 --no-sync >/dev/null
    # Another cluster starting at the same moment may take the port found free: the next
    # free one is tried then.
    port=""
    for attempt in 1 2 3 4 5 6 7 8; do
        candidate=$(free_port)
        if as_owner "$PGBIN/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
            -o "-p $candidate -c listen_addresses=127.0.0.1 -k $root -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
            start >/dev/null; then
            port=$candidate
            break
        fi
        sleep 1
    done
    if [ -z "$port" ]; then
        echo "pg.sh: PostgreSQL in $root did not start (see $root/server.log)" >&2
        exit 1
    fi
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    as_owner psql -X -q -v ON_ERROR_STOP=1 -h "$root" -p "$port" -U postgres -d postgres \
        -c "CREATE ROLE korvo LOGIN PASSWORD '$password'" -c "CREATE DATABASE korvo OWNER korvo" >/dev/null
    cat > "$root/env" <<ENV
export KORVO_PG_CONN='Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=korvo;Uid=korvo;Pwd=$password;'
export KORVO_PG_PORT=$port
ENV
    echo "pg.sh: PostgreSQL is up on 127.0.0.1:$port"
    ;;
kill)
    if [ -d "$root/data" ]; then
        as_owner "$PGBIN/pg_ctl" -D "$root/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    echo "pg.sh: PostgreSQL in $root is down (data kept)"
    ;;
restart)
    if [ ! -f "$root/env" ] || [ ! -d "$root/data" ]; then
        echo "pg.sh: no cluster in $root" >&2
        exit 1
    fi
    port=$(sed -n 's/^export KORVO_PG_PORT=//p' "$root/env")
    as_owner "$PGBIN/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
        -o "-p $port -c listen_addresses=127.0.0.1 -k $root -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null
    echo "pg.sh: PostgreSQL is up again on 127.0.0.1:$port"
    ;;
stop)
    if [ -d "$root/data" ]; then
        as_owner "$PGBIN/pg_ctl" -D "$root/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$root"
    ;;
*)
    echo "usage: $0 start|stop|kill|restart <folder>" >&2
    exit 2
    ;;
esac
