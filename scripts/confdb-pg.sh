#!/bin/sh
# Makes the project database (tables, identifiers and routines) in a PostgreSQL schema, which
# must not hold it yet; everything or nothing is made.
#   scripts/confdb-pg.sh <schema> [psql connection arguments...]
# The statements come from the build's korvoconfdb (KORVO_CONFDB_TOOL names another one).
set -eu

schema=${1:-}
if [ -z "$schema" ]; then
    echo "usage: $0 <schema> [psql connection arguments...]" >&2
    exit 2
fi
shift
# The name goes into the statements: a plain identifier only.
case "$schema" in
[A-Za-z_]*) ;;
*) echo "confdb-pg.sh: the schema name must start with a letter or _" >&2; exit 2 ;;
esac
if [ -n "$(printf '%s' "$schema" | tr -d 'A-Za-z0-9_')" ]; then
    echo "confdb-pg.sh: the schema name may hold letters, digits and _ only" >&2
    exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
tool=${KORVO_CONFDB_TOOL:-$(ls "$root"/build/*/bin/korvoconfdb 2>/dev/null | head -1)}
if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "confdb-pg.sh: no korvoconfdb (build the korvoconfdb target, or set KORVO_CONFDB_TOOL)" >&2
    exit 1
fi

{
    echo "CREATE SCHEMA $schema;"
    echo "SET search_path TO $schema;"
    "$tool" postgresql
} | psql -X -q -v ON_ERROR_STOP=1 --single-transaction "$@"
echo "confdb-pg.sh: the project database is in schema $schema"
