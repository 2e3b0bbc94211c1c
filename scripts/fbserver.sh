#!/usr/bin/env bash
# Runs a private Firebird 3 server in the foreground, listening only on
# 127.0.0.1 at PORT: its own folder holds its settings, its security database
# and its lock files, so it neither needs nor touches the system's service.
# The administrator (SYSDBA) password is taken from ISC_PASSWORD and set in
# the private security database when that is first created; it is never
# written anywhere else. Stop the server with Ctrl+C or SIGTERM.
# Usage: ISC_PASSWORD=... fbserver.sh DIR PORT
set -euo pipefail
dir=${1:?usage: ISC_PASSWORD=... fbserver.sh DIR PORT}
port=${2:?usage: ISC_PASSWORD=... fbserver.sh DIR PORT}
[ -n "${ISC_PASSWORD:-}" ] || { echo "fbserver.sh: ISC_PASSWORD must hold the administrator password" >&2; exit 2; }
case "$port" in ''|*[!0-9]*) echo "fbserver.sh: PORT must be a number" >&2; exit 2 ;; esac
# A port another program holds: the server would never listen, and whatever
# answers there would be taken for it.
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "fbserver.sh: port $port on 127.0.0.1 is already in use by another program; choose another port" >&2
  exit 1
fi
server=/usr/sbin/firebird
[ -x "$server" ] || { echo "fbserver.sh: $server not found (run scripts/setup.sh)" >&2; exit 1; }
base=""
for d in /usr/lib/*/firebird/3.0; do [ -d "$d/plugins" ] && base=$d && break; done
[ -n "$base" ] || { echo "fbserver.sh: Firebird 3 libraries not found" >&2; exit 1; }
isql=$(command -v isql-fb || command -v isql || true)
[ -n "$isql" ] || { echo "fbserver.sh: isql-fb not found (run scripts/setup.sh)" >&2; exit 1; }

mkdir -p "$dir/lock"
dir=$(cd "$dir" && pwd)
for f in plugins lib UDF firebird.msg plugins.conf; do
  [ -e "$base/$f" ] && ln -sfn "$base/$f" "$dir/$f"
done
# The character sets (WIN1252 above all): the engine loads them only from
# files that lie inside its own folder, so they are copied, not linked.
mkdir -p "$dir/intl"
for f in "$base"/intl/*; do cp -fL "$f" "$dir/intl/"; done
cat > "$dir/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
CONF
export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock"
if [ ! -e "$dir/security3.fdb" ]; then
  # Through the embedded engine with the private settings; the password goes
  # in on standard input, never on a command line.
  senha=${ISC_PASSWORD//\'/\'\'}
  printf "CREATE DATABASE '%s';\nCREATE USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$dir/security3.fdb" "$senha" |
    env -u ISC_PASSWORD -u ISC_USER "$isql" -q -bail -user SYSDBA >/dev/null
fi
exec "$server"
