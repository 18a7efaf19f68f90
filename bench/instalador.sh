#!/usr/bin/env bash
# The module install through the installer wizard against the same work done by hand, both
# fetching the same file (MB megabytes, 50 by default) from a local HTTP server on 127.0.0.1
# over an installed module of the same size:
#   wizard:  its whole run (backup, download, install), and its transfer alone;
#   by hand: cp of the old module into the backup folder, curl -o of the module, sync.
# Rounds interleaved (wizard, by hand, wizard, ...), RONDAS of them (7 by default, at least 5);
# medians with the range. Also the wizard's peak resident memory before and after the run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/bench/instalador/bench_instalador ]; then
  scripts/install-deps.sh
  scripts/build.sh
fi
export QT_QPA_PLATFORM=offscreen
MB=${MB:-50}
RONDAS=${RONDAS:-7}
[ "$RONDAS" -ge 5 ] || { echo "RONDAS: al menos 5"; exit 2; }
dir=$(mktemp -d)
servidor=""
trap '[ -n "$servidor" ] && kill "$servidor" 2>/dev/null; rm -rf "$dir"' EXIT
mkdir -p "$dir/sitio/zd/descarga/2655"
# The module's address is a folder: the server answers it with the folder's index file.
head -c $((MB * 1024 * 1024)) /dev/urandom >"$dir/sitio/zd/descarga/2655/index.html"
head -c $((MB * 1024 * 1024)) /dev/urandom >"$dir/anterior.exe"
bytes=$(stat -c %s "$dir/sitio/zd/descarga/2655/index.html")
puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$puerto" --bind 127.0.0.1 --directory "$dir/sitio" >/dev/null 2>&1 &
servidor=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$puerto/" && break; sleep 0.1; done
sitio="http://127.0.0.1:$puerto"
sync

ahora() { date +%s.%N; }

# The same work by hand in a fresh host folder: prints the whole time and curl's own.
a_mano() {
  local host="$dir/host-mano"
  rm -rf "$host"
  mkdir -p "$host"
  cp "$dir/anterior.exe" "$host/MODVENTAS01.EXE"
  sync
  local t0 t1 tc
  t0=$(ahora)
  mkdir -p "$host/BCK_ACTUALIZACIONES"
  cp "$host/MODVENTAS01.EXE" "$host/BCK_ACTUALIZACIONES/MODVENTAS01.EXE"
  tc=$(curl -s -o "$host/MODVENTAS01.EXE" -w '%{time_total}' "$sitio/zd/descarga/2655/")
  sync
  t1=$(ahora)
  [ "$(stat -c %s "$host/MODVENTAS01.EXE")" = "$bytes" ] || { echo "curl: descarga incompleta" >&2; exit 1; }
  awk "BEGIN{printf \"%.3f %.3f\n\", $t1 - $t0, $tc}"
}

# Median and range of the numbers on standard input.
resumen() {
  sort -g | awk '{v[NR]=$1} END{m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.3f (%.3f-%.3f)", m, v[1], v[NR]}'
}
mediana() { sort -g | awk '{v[NR]=$1} END{print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }

: >"$dir/asistente" >"$dir/transferencia" >"$dir/mano" >"$dir/curl" >"$dir/pico"
for ronda in $(seq "$RONDAS"); do
  salida=$(build/bench/instalador/bench_instalador "$sitio" "$bytes" "$dir/anterior.exe" 2>/dev/null) ||
    { echo "ronda $ronda: el asistente fallo: $salida"; exit 1; }
  sed -n 's/^asistente: \([0-9.]*\) s.*/\1/p' <<<"$salida" >>"$dir/asistente"
  sed -n 's/.*transferencia: \([0-9.]*\) s.*/\1/p' <<<"$salida" >>"$dir/transferencia"
  sed -n 's/.*pico_antes_kib: \([0-9]*\) pico_despues_kib: \([0-9]*\).*/\1 \2/p' <<<"$salida" >>"$dir/pico"
  read -r mano curl_solo < <(a_mano)
  echo "$mano" >>"$dir/mano"
  echo "$curl_solo" >>"$dir/curl"
done

echo "archivo: $bytes bytes desde $sitio, modulo instalado de $bytes bytes, $RONDAS rondas alternadas"
echo "medianas (rango):"
echo "  asistente completo:           $(resumen <"$dir/asistente") s"
echo "  a mano (cp + curl -o + sync): $(resumen <"$dir/mano") s"
echo "  transferencia del asistente:  $(resumen <"$dir/transferencia") s"
echo "  curl solo:                    $(resumen <"$dir/curl") s"
awk -v a="$(mediana <"$dir/asistente")" -v m="$(mediana <"$dir/mano")" \
  'BEGIN{printf "relacion asistente/a mano: %.2f (objetivo: menos de 1.3)\n", a / m}'
awk -v t="$(mediana <"$dir/transferencia")" -v c="$(mediana <"$dir/curl")" \
  'BEGIN{printf "relacion transferencia/curl: %.2f (objetivo: menos de 1.2)\n", t / c}'
awk -v mb="$MB" '{d = $2 - $1; if (NR == 1 || d > max) max = d; antes = $1}
  END{printf "memoria pico: %d KiB antes de la instalacion, crece a lo sumo %d KiB (archivo: %d KiB)\n", antes, max, mb * 1024}' \
  "$dir/pico"
