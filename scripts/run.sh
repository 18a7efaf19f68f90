#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No screen: run under a virtual one so the program still starts, and say so, since nothing
  # shows. The line is printed inside, where the screen's number and the program's process are
  # known ($$ is the program once exec has run).
  exec xvfb-run -a sh -c 'echo "Sin pantalla: el programa corre en la pantalla virtual Xvfb $DISPLAY, que no se ve. Para detenerlo: Ctrl+C, o kill $$."; exec "$0" "$@"' build/app/certificado "$@"
fi
exec build/app/certificado "$@"
