#!/usr/bin/env bash
# Prints the assistant's benchmark figures side by side:
# (1) start-up, (2) key and request generation, (3) the file search (when built).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/bench/asistente/bench_asistente ]; then
  scripts/install-deps.sh
  scripts/build.sh
fi
export QT_QPA_PLATFORM=offscreen
build/bench/asistente/bench_asistente 2>/dev/null
if [ -x build/bench/busqueda/bench_busqueda ]; then
  build/bench/busqueda/bench_busqueda
else
  echo "(3) bench_busqueda no esta construido"
fi
