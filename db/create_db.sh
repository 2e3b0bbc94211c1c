#!/usr/bin/env bash
# Creates a fresh database file from db/schema.sql, with the embedded engine
# (no server needed) or, with --host, through a Firebird server.
# Usage: create_db.sh [--host HOST[/PORT]] FILE [EXTRA.sql ...]
# Extra scripts (the demo data, for instance) run after the schema. Through a
# server, FILE is the path on the server's machine and the administrator's
# name and password come from ISC_USER (default SYSDBA) and ISC_PASSWORD.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=""
if [ "${1:-}" = "--host" ]; then
  host=${2:?usage: create_db.sh [--host HOST[/PORT]] FILE [EXTRA.sql ...]}
  shift 2
fi
db=${1:?usage: create_db.sh [--host HOST[/PORT]] FILE [EXTRA.sql ...]}
shift
case "$db" in /*) ;; *) db="$PWD/$db" ;; esac
if [ -z "$host" ] && [ -e "$db" ]; then
  echo "create_db.sh: $db already exists; remove it first" >&2
  exit 1
fi
isql=$(command -v isql-fb || command -v isql || true)
[ -n "$isql" ] || { echo "create_db.sh: isql-fb not found (run scripts/setup.sh)" >&2; exit 1; }
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
{
  echo "SET SQL DIALECT 3;"
  if [ -n "$host" ]; then
    echo "CREATE DATABASE '$host:$db' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
  else
    echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
  fi
  cat "$here/schema.sql"
  for extra in "$@"; do cat "$extra"; done
  echo "COMMIT;"
} > "$tmp"
if [ -n "$host" ]; then
  [ -n "${ISC_PASSWORD:-}" ] || { echo "create_db.sh: ISC_PASSWORD must hold the server's administrator password" >&2; exit 1; }
  ISC_USER=${ISC_USER:-SYSDBA} "$isql" -q -ch UTF8 -bail -i "$tmp"
else
  "$isql" -q -ch UTF8 -bail -i "$tmp"
fi
