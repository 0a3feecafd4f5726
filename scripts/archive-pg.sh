#!/bin/sh
# Installs the archive tables of the default settings, their indexes and the upsert functions
# of asynchronous values into a schema of a PostgreSQL database (created when missing;
# existing tables are kept, the functions replaced):
#   scripts/archive-pg.sh <schema> [psql connection options...]
# e.g. scripts/archive-pg.sh plant -h db.example -p 5432 -U korvo -d korvo
# The connection also follows libpq's environment (PGHOST, PGPORT, PGUSER, PGDATABASE,
# PGPASSWORD or ~/.pgpass). The program finds the tables through the data source's search
# path: give the DSN "ConnSettings=SET search_path TO <schema>" (psqlODBC).
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 <schema> [psql connection options...]" >&2
    exit 2
fi
schema=$1
shift
# The name goes into SQL unquoted, as the program's names do: a plain identifier only.
if ! printf '%s' "$schema" | grep -Eq '^[A-Za-z_][A-Za-z0-9_]{0,62}$'; then
    echo "$0: \"$schema\" is not a plain SQL name (a letter or _, then letters, digits and _)" >&2
    exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
sed "s/@SCHEMA@/$schema/g" "$here/archive/postgresql.sql" |
    psql -X -q -v ON_ERROR_STOP=1 --single-transaction "$@" -f -
