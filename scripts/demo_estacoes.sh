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
# Both stations open windows: without a desktop session Qt would abort
# them, in English, after the build. A platform chosen explicitly (such as
# QT_QPA_PLATFORM=offscreen) is left to Qt.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo_estacoes.sh: the demo opens two windows and needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set); run it from a terminal on the desktop" >&2
  exit 1
fi
porta=${ZIRMO_DEMO_PORTA:-3051}
case "$porta" in ''|*[!0-9]*) echo "demo_estacoes.sh: ZIRMO_DEMO_PORTA must be a port number" >&2; exit 2 ;; esac
atende() { (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null; }
# Another program on the port would be taken for the server; say so before
# anything starts.
if atende; then
  echo "demo_estacoes.sh: port $porta on 127.0.0.1 is already in use by another program;" \
    "stop it or choose another port, e.g. ZIRMO_DEMO_PORTA=3052" >&2
  exit 1
fi
bash "$root/scripts/build.sh" ZIRMOAtend ajuda
base="$root/build/demo-estacoes"
mkdir -p "$base/servidor"
bash "$root/scripts/fbserver.sh" "$base/servidor" "$porta" >"$base/servidor.log" 2>&1 &
servidor=$!
trap 'kill "$servidor" 2>/dev/null; wait "$servidor" 2>/dev/null || true' EXIT
no_ar=0
for _ in $(seq 100); do
  atende && { no_ar=1; break; }
  kill -0 "$servidor" 2>/dev/null || { echo "demo_estacoes.sh: the server did not start; see $base/servidor.log" >&2; exit 1; }
  sleep 0.1
done
[ "$no_ar" = 1 ] || { echo "demo_estacoes.sh: the server does not answer on port $porta; see $base/servidor.log" >&2; exit 1; }
db="$base/servidor/demo.fdb"
if [ ! -e "$db" ]; then
  ISC_USER=SYSDBA bash "$root/db/create_db.sh" --host "127.0.0.1/$porta" "$db" "$root/db/demo.sql"
fi
# The two windows side by side: each station's settings file starts with
# the window's place and size (the program keeps them there), the second at
# the screen's right edge. Without a display to ask, a 1920x1080 screen.
tela=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { print $2; exit }' || true)
largura_tela=${tela%x*}
altura_tela=${tela#*x}
case "$largura_tela$altura_tela" in ''|*[!0-9]*) largura_tela=1920 altura_tela=1080 ;; esac
# The program's window is at least 971 pixels wide.
largura=$(( largura_tela / 2 - 4 ))
[ "$largura" -ge 971 ] || largura=971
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

[Preferences]
MainForm_Left=$(( n == 1 ? 2 : largura_tela - largura - 2 ))
MainForm_Top=5
MainForm_Width=$largura
MainForm_Height=$(( altura_tela - 80 ))
INI
  fi
done
# Each window's title names its station (Qt's own option for the first
# window's title).
"$base/caixa1/ZIRMOAtend1" -qwindowtitle "ATENDIMENTO - Caixa 1" & um=$!
"$base/caixa2/ZIRMOAtend2" -qwindowtitle "ATENDIMENTO - Caixa 2" & dois=$!
wait "$um" "$dois" || true
