#!/usr/bin/env bash
# Installs what is missing, then configures and builds into ./build.
# Usage: build.sh [TARGET ...]   (no target: everything, tests and benchmarks
# included). ZIRMO_JOBS sets the number of parallel jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=${ZIRMO_JOBS:-$(nproc)}
case "$jobs" in ''|*[!0-9]*|0) echo "build.sh: ZIRMO_JOBS must be a positive number" >&2; exit 2 ;; esac
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$root/build" -j"$jobs" "${targets[@]}"
