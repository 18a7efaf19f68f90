#!/usr/bin/env bash
# scripts/run.sh without a screen: one line says the program runs on a virtual screen, which one,
# and how to stop it. The script runs in a copy of the tree whose install, build and program are
# stand-ins; the stand-in program reports the screen it got.
set -euo pipefail
run="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/scripts" "$dir/build/app"
cp "$run" "$dir/scripts/run.sh"
printf '#!/bin/sh\nexit 0\n' > "$dir/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' > "$dir/scripts/build.sh"
printf '#!/bin/sh\necho "programa en $DISPLAY con $*"\n' > "$dir/build/app/certificado"
chmod +x "$dir/scripts/"*.sh "$dir/build/app/certificado"

salida="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$dir/scripts/run.sh" --instalador 2>&1)"
echo "$salida"
pantalla="$(sed -n 's/^programa en \(:[0-9]*\) con --instalador$/\1/p' <<<"$salida")"
[ -n "$pantalla" ] || { echo "FALLA: el programa no corrio en una pantalla virtual"; exit 1; }
avisos="$(grep -c 'pantalla virtual' <<<"$salida" || true)"
[ "$avisos" = 1 ] || { echo "FALLA: se esperaba una linea de aviso, hubo $avisos"; exit 1; }
aviso="$(grep 'pantalla virtual' <<<"$salida")"
grep -q "Xvfb $pantalla," <<<"$aviso" || { echo "FALLA: el aviso no nombra la pantalla $pantalla"; exit 1; }
grep -q 'Ctrl+C, o kill [0-9][0-9]*\.' <<<"$aviso" || { echo "FALLA: el aviso no dice como detenerlo"; exit 1; }
