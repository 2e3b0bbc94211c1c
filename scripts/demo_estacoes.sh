#!/usr/bin/env bash
# The demo as a shop runs it: two stations on one Firebird server. Starts a
# private server on 127.0.0.1 (port 3051, or ZIRMO_DEMO_PORTA), creates the
# demonstration database through it once, and starts two copies of the
# program, "Caixa 1" and "Caixa 2", each with its own settings file. The
# server stops when both stations have ended (or on Ctrl+C).
# The administrator password comes from ISC_PASSWORD and goes only into the
# private server and the two settings files:
#   ISC_PASSWORD=choose-one bash scripts/demo_estacoes.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${ISC_PASSWORD:-}" ] || { echo "demo_estacoes.sh: set ISC_PASSWORD to the password the demo server should use" >&2; exit 2; }
porta=${ZIRMO_DEMO_PORTA:-3051}
bash "$root/scripts/build.sh" ZIRMOAtend ajuda
base="$root/build/demo-estacoes"
mkdir -p "$base/servidor"
bash "$root/scripts/fbserver.sh" "$base/servidor" "$porta" >"$base/servidor.log" 2>&1 &
servidor=$!
trap 'kill "$servidor" 2>/dev/null; wait "$servidor" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null && break
  kill -0 "$servidor" 2>/dev/null || { echo "the server did not start; see $base/servidor.log" >&2; exit 1; }
  sleep 0.1
done
db="$base/servidor/demo.fdb"
if [ ! -e "$db" ]; then
  ISC_USER=SYSDBA bash "$root/db/create_db.sh" --host "127.0.0.1/$porta" "$db" "$root/db/demo.sql"
fi
# Two copies under names of their own: each program's settings file sits
# beside it and bears its name, and one name runs once.
for n in 1 2; do
  dir="$base/caixa$n"
  mkdir -p "$dir"
  cp -f "$root/build/ZIRMOAtend" "$dir/ZIRMOAtend$n"
  ini="$dir/ZIRMOAtend$n.ini"
  if [ ! -e "$ini" ]; then
    umask 077
    cat > "$ini" <<INI
[InfoDispositivo]
ID_UNIDADE_ESTACAO=$n
CD_KEY_UNIDADE_ESTACAO=DEMO-ESTACAO-$n
NM_ESTACAO=Caixa $n

[Database]
HostDB=127.0.0.1/$porta
PathDB=$db
PassDB=$ISC_PASSWORD

[PosPrinter]
Porta=$dir/comandas.prn
Modelo=1
PaginaDeCodigo=2
INI
  fi
done
"$base/caixa1/ZIRMOAtend1" & um=$!
"$base/caixa2/ZIRMOAtend2" & dois=$!
wait "$um" "$dois" || true
