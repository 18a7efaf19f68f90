#!/usr/bin/env bash
# The module install through the installer wizard against the same work done by hand, both
# fetching the same file from a local HTTP server on 127.0.0.1 over an installed module of the
# same size, at each size in TAMANOS (megabytes, "50 200" by default):
#   wizard:  its whole run (backup, download, install), and its transfer alone;
#   by hand: cp of the old module into the backup folder, curl -o of the module, then sync of
#            those two files and their two folders (what the wizard flushes, not the machine).
# RONDAS rounds per size (7 by default, at least 7) after one uncounted round of each side,
# interleaved: the wizard first in odd rounds, the work by hand first in even ones. Each round's
# ratios, then per size the medians with their ranges, the ratios' medians and ranges against the
# targets, and the wizard's peak resident memory before and after the run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/bench/instalador/bench_instalador ]; then
  scripts/install-deps.sh
  scripts/build.sh
fi
export QT_QPA_PLATFORM=offscreen
TAMANOS=${TAMANOS:-50 200}
RONDAS=${RONDAS:-7}
[ "$RONDAS" -ge 7 ] || { echo "RONDAS: al menos 7"; exit 2; }
dir=$(mktemp -d)
servidor=""
trap '[ -n "$servidor" ] && kill "$servidor" 2>/dev/null; rm -rf "$dir"' EXIT
mkdir -p "$dir/sitio/zd/descarga/2655"
puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$puerto" --bind 127.0.0.1 --directory "$dir/sitio" >/dev/null 2>&1 &
servidor=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$puerto/" && break; sleep 0.1; done
sitio="http://127.0.0.1:$puerto"
modulo="$dir/sitio/zd/descarga/2655/index.html"  # the module's address is a folder: its index

ahora() { date +%s.%N; }

# The same work by hand in a fresh host folder: prints the whole time and curl's own.
a_mano() {
  local host="$dir/host-mano"
  rm -rf "$host"
  mkdir -p "$host"
  cp "$dir/anterior.exe" "$host/MODVENTAS01.EXE"
  sync "$host/MODVENTAS01.EXE" "$host"
  local t0 t1 tc
  t0=$(ahora)
  mkdir -p "$host/BCK_ACTUALIZACIONES"
  cp "$host/MODVENTAS01.EXE" "$host/BCK_ACTUALIZACIONES/MODVENTAS01.EXE"
  tc=$(curl -s -o "$host/MODVENTAS01.EXE" -w '%{time_total}' "$sitio/zd/descarga/2655/")
  sync "$host/MODVENTAS01.EXE" "$host/BCK_ACTUALIZACIONES/MODVENTAS01.EXE" "$host" "$host/BCK_ACTUALIZACIONES"
  t1=$(ahora)
  [ "$(stat -c %s "$host/MODVENTAS01.EXE")" = "$bytes" ] || { echo "curl: descarga incompleta" >&2; exit 1; }
  rm -rf "$host"
  awk "BEGIN{printf \"%.3f %.3f\n\", $t1 - $t0, $tc}"
}

# The wizard: prints its whole time, its transfer's and its peak memory before and after.
asistente() {
  local salida
  salida=$(build/bench/instalador/bench_instalador "$sitio" "$bytes" "$dir/anterior.exe" 2>/dev/null) ||
    { echo "el asistente fallo: $salida" >&2; exit 1; }
  sed -n 's/^asistente: \([0-9.]*\) s transferencia: \([0-9.]*\) s.*pico_antes_kib: \([0-9]*\) pico_despues_kib: \([0-9]*\).*/\1 \2 \3 \4/p' <<<"$salida"
}

# Median and range of the numbers on standard input.
resumen() {
  sort -g | awk '{v[NR]=$1} END{m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.3f (%.3f-%.3f)", m, v[1], v[NR]}'
}
mediana() { sort -g | awk '{v[NR]=$1} END{print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }

for mb in $TAMANOS; do
  head -c $((mb * 1024 * 1024)) /dev/urandom >"$modulo"
  head -c $((mb * 1024 * 1024)) /dev/urandom >"$dir/anterior.exe"
  bytes=$(stat -c %s "$modulo")
  sync "$modulo" "$dir/anterior.exe"
  : >"$dir/asistente" >"$dir/transferencia" >"$dir/mano" >"$dir/curl" >"$dir/pico" >"$dir/rel" >"$dir/reltr"
  echo "== $mb MB: $bytes bytes desde $sitio sobre un modulo instalado del mismo tamano, $RONDAS rondas alternadas"
  # One uncounted round of each side first: otherwise only the wizard would start right after
  # this size's files were made and flushed and the last size's removed.
  asistente >/dev/null
  a_mano >/dev/null
  for ronda in $(seq "$RONDAS"); do
    if [ $((ronda % 2)) = 1 ]; then
      ra=$(asistente)
      rm_=$(a_mano)
    else
      rm_=$(a_mano)
      ra=$(asistente)
    fi
    read -r asis tr antes despues <<<"$ra"
    read -r mano curl_solo <<<"$rm_"
    echo "$asis" >>"$dir/asistente"
    echo "$tr" >>"$dir/transferencia"
    echo "$antes $despues" >>"$dir/pico"
    echo "$mano" >>"$dir/mano"
    echo "$curl_solo" >>"$dir/curl"
    awk -v a="$asis" -v m="$mano" 'BEGIN{printf "%.3f\n", a / m}' >>"$dir/rel"
    awk -v t="$tr" -v c="$curl_solo" 'BEGIN{printf "%.3f\n", t / c}' >>"$dir/reltr"
    printf "ronda %d: asistente %.3f s, a mano %.3f s, relacion %.2f; transferencia %.3f s, curl %.3f s, relacion %.2f\n" \
      "$ronda" "$asis" "$mano" "$(tail -n1 "$dir/rel")" "$tr" "$curl_solo" "$(tail -n1 "$dir/reltr")"
  done
  echo "medianas (rango):"
  echo "  asistente completo:              $(resumen <"$dir/asistente") s"
  echo "  a mano (cp + curl -o + sync):    $(resumen <"$dir/mano") s"
  echo "  transferencia del asistente:     $(resumen <"$dir/transferencia") s"
  echo "  curl solo:                       $(resumen <"$dir/curl") s"
  echo "  relacion asistente/a mano:       $(resumen <"$dir/rel") (objetivo: mediana de 1.3 a lo sumo)"
  echo "  relacion transferencia/curl:     $(resumen <"$dir/reltr") (objetivo: mediana de 1.2 a lo sumo)"
  awk -v a="$(mediana <"$dir/asistente")" -v m="$(mediana <"$dir/mano")" \
    -v t="$(mediana <"$dir/transferencia")" -v c="$(mediana <"$dir/curl")" \
    'BEGIN{printf "  cociente de las medianas:        %.2f completo, %.2f transferencia\n", a / m, t / c}'
  awk -v mb="$mb" '{d = $2 - $1; if (NR == 1 || d > max) max = d; antes = $1}
    END{printf "memoria pico: %d KiB antes de la instalacion, crece a lo sumo %d KiB (archivo: %d KiB)\n", antes, max, mb * 1024}' \
    "$dir/pico"
done
