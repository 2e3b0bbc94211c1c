#!/usr/bin/env bash
# Sets everything up, builds, creates the demonstration database and the
# settings file beside the program (embedded engine, no server), and starts it.
# A demonstration database that already exists is kept, with its sales.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The program opens a window: without a desktop session Qt would abort, in
# English, after minutes of building. A platform chosen explicitly (such as
# QT_QPA_PLATFORM=offscreen) is left to Qt.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo.sh: the demo opens a window and needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set); run it from a terminal on the desktop" >&2
  exit 1
fi
# Only what the demo runs: the program, its help pages and the template
# database; the tests and benchmarks wait for scripts/test.sh.
bash "$root/scripts/build.sh" ZIRMOAtend ajuda template_db
bin="$root/build"
db="$bin/demo.fdb"
if [ ! -e "$db" ]; then
  bash "$root/db/create_db.sh" "$db" "$root/db/demo.sql"
fi
ini="$bin/ZIRMOAtend.ini"
if [ ! -e "$ini" ]; then
  cat > "$ini" <<INI
[InfoDispositivo]
ID_UNIDADE_ESTACAO=1
CD_KEY_UNIDADE_ESTACAO=DEMO-ESTACAO
NM_ESTACAO=Caixa 1

[Database]
HostDB=
PathDB=$db

[PosPrinter]
Porta=$bin/comandas.prn
Modelo=1
PaginaDeCodigo=2
INI
fi
exec "$bin/ZIRMOAtend"
