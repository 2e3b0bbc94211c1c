#!/usr/bin/env bash
# Creates a fresh database file from db/schema.sql with the embedded engine
# (no server needed). Usage: create_db.sh FILE [EXTRA.sql ...]
# Extra scripts (the demo data, for instance) run after the schema.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
db=${1:?usage: create_db.sh FILE [EXTRA.sql ...]}
shift
case "$db" in /*) ;; *) db="$PWD/$db" ;; esac
if [ -e "$db" ]; then
  echo "create_db.sh: $db already exists; remove it first" >&2
  exit 1
fi
isql=$(command -v isql-fb || command -v isql || true)
[ -n "$isql" ] || { echo "create_db.sh: isql-fb not found (run scripts/setup.sh)" >&2; exit 1; }
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
{
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
  cat "$here/schema.sql"
  for extra in "$@"; do cat "$extra"; done
  echo "COMMIT;"
} > "$tmp"
"$isql" -q -ch UTF8 -bail -i "$tmp"
