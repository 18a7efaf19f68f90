#!/usr/bin/env bash
# Prints the assistant's benchmark figures side by side:
# (1) start-up, (2) key and request generation, (3) the file search (when built).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/bench/asistente/bench_asistente ] || [ ! -x build/app/certificado ]; then
  scripts/install-deps.sh
  scripts/build.sh
fi
export QT_QPA_PLATFORM=offscreen
build/bench/asistente/bench_asistente 2>/dev/null
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  # The start again on a virtual X screen, as a desktop runs the program.
  env -u QT_QPA_PLATFORM xvfb-run -a build/bench/asistente/bench_asistente --arranque 2>/dev/null
fi
if [ -x build/bench/busqueda/bench_busqueda ]; then
  build/bench/busqueda/bench_busqueda
else
  echo "(3) bench_busqueda no esta construido"
fi
