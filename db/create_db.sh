#!/usr/bin/env bash
# Creates a fresh database file from db/schema.sql, with the embedded engine
# (no server needed) or, with --host, through a Firebird server.
# Usage: create_db.sh [--host HOST[/PORT]] FILE [EXTRA.sql ...]
# Extra scripts (the demo data, for instance) run after the schema. Through a
# server, FILE is the path on the server's machine and the administrator's
# name and password come from ISC_USER (default SYSDBA) and ISC_PASSWORD.
# A failure leaves no database behind: a half-built file would later pass for
# a good one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: create_db.sh [--host HOST[/PORT]] FILE [EXTRA.sql ...]"
host=""
if [ "${1:-}" = "--host" ]; then
  host=${2:?$usage}
  shift 2
fi
db=${1:?$usage}
shift
case "$db" in /*) ;; *) db="$PWD/$db" ;; esac
for extra in "$@"; do
  [ -r "$extra" ] || { echo "create_db.sh: cannot read $extra" >&2; exit 1; }
done
if [ -z "$host" ] && [ -e "$db" ]; then
  echo "create_db.sh: $db already exists; remove it first" >&2
  exit 1
fi
isql=$(command -v isql-fb || command -v isql || true)
[ -n "$isql" ] || { echo "create_db.sh: isql-fb not found (run scripts/setup.sh)" >&2; exit 1; }
if [ -n "$host" ]; then
  [ -n "${ISC_PASSWORD:-}" ] || { echo "create_db.sh: ISC_PASSWORD must hold the server's administrator password" >&2; exit 1; }
  export ISC_USER=${ISC_USER:-SYSDBA}
fi

tmpdir=$(mktemp -d)
building=""   # the file being built (embedded) while it is not yet in place
created=""    # set once this run has created the database on the server
cleanup() {
  local rc=$?
  if [ $rc -ne 0 ]; then
    [ -n "$building" ] && rm -f "$building"
    # Only a database this run created is dropped; CREATE refuses an
    # existing one, so nothing else can be lost here.
    if [ -n "$created" ]; then
      printf "CONNECT '%s';\nDROP DATABASE;\n" "$host:$db" > "$tmpdir/drop.sql"
      "$isql" -q -i "$tmpdir/drop.sql" >/dev/null 2>&1 || \
        echo "create_db.sh: could not remove the half-built $host:$db; drop it by hand" >&2
    fi
  fi
  rm -rf "$tmpdir"
  exit $rc
}
trap cleanup EXIT

if [ -n "$host" ]; then
  target="$host:$db"
  create="CREATE DATABASE '$target' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
else
  # Built under a name of its own beside the target and renamed at the end,
  # so the target only ever appears whole.
  building=$(mktemp "$db.XXXXXX.tmp")
  rm -f "$building"
  target="$building"
  create="CREATE DATABASE '$target' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
fi

printf 'SET SQL DIALECT 3;\n%s\n' "$create" > "$tmpdir/create.sql"
"$isql" -q -ch UTF8 -bail -i "$tmpdir/create.sql"
[ -n "$host" ] && created=1

{
  echo "SET SQL DIALECT 3;"
  echo "CONNECT '$target';"
  cat "$here/schema.sql"
  for extra in "$@"; do cat "$extra"; done
  echo "COMMIT;"
} > "$tmpdir/build.sql"
"$isql" -q -ch UTF8 -bail -i "$tmpdir/build.sql"

if [ -z "$host" ]; then
  mv "$building" "$db"
  building=""
fi
