#!/usr/bin/env bash
# The sheet made as a PDF by labelsheet --pdf and by gLabels' batch command
# (the peer, on bench/command/label_sheet.glabels: the same A4 sheet of 2 x 7
# labels), each as a whole process timed by /usr/bin/time -v, in turn, RUNS
# times each (default 10): every run's wall time, peak memory and file size,
# then the medians and their ratios.
# Usage: scripts/bench-vs-glabels.sh [RUNS]
# LABELSHEET=PROGRAM measures that program instead of a Release build's.
#
# The peer is Debian's glabels, installed here when missing: it is no
# dependency of the program or of its tests. labelsheet lays the sheet out
# for the built-in printer "PDF" (no CUPS server is asked), so that every
# machine measures the same sheet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
cd "$root"

if ! command -v glabels-3-batch >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends glabels >/dev/null
fi
for tool in /usr/bin/time pdfinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup.sh installs it)" >&2; exit 1; }
done

program=${LABELSHEET:-}
if [ -z "$program" ]; then
  dir="$root/build-bench"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLABELSHEET_TESTS=OFF \
    -DLABELSHEET_BENCH=ON >/dev/null
  cmake --build "$dir" --target labelsheet >/dev/null
  program="$dir/src/app/labelsheet"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" CUPS_SERVER=localhost:1 TMPDIR="$work"
unset DISPLAY WAYLAND_DISPLAY

# One whole process in the work folder: "wall_seconds peak_kib file_bytes".
measure() {
  local output=$1
  shift
  rm -f "$work/$output"
  (cd "$work" && /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/err") ||
    { cat "$work/err" >&2; exit 1; }
  [ -s "$work/$output" ] || { echo "no $output was written" >&2; exit 1; }
  awk -v bytes="$(stat -c %s "$work/$output")" '
    /Elapsed \(wall clock\)/ { n = split($NF, t, ":"); wall = (n == 3 ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2]) }
    /Maximum resident set size/ { rss = $NF }
    END { printf "%.3f %d %d\n", wall, rss, bytes }' "$work/time"
}

: >"$work/ours"
: >"$work/peer"
printf '%-4s %28s   %28s\n' run "labelsheet --pdf" "glabels-3-batch"
printf '%-4s %9s %9s %8s   %9s %9s %8s\n' "" "wall s" "peak KiB" bytes "wall s" "peak KiB" bytes
for run in $(seq 1 "$runs"); do
  ours=$(measure shelf.PDF "$program" --description "CAJA DE TORNILLOS" --code AB-123 --pdf shelf.pdf)
  peer=$(measure peer.pdf glabels-3-batch -o peer.pdf "$root/bench/command/label_sheet.glabels")
  echo "$ours" >>"$work/ours"
  echo "$peer" >>"$work/peer"
  printf '%-4s %9s %9s %8s   %9s %9s %8s\n' "$run" $ours $peer
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
for column in 1 2 3; do
  o=$(cut -d' ' -f$column "$work/ours" | median)
  p=$(cut -d' ' -f$column "$work/peer" | median)
  name=$(echo "wall_s peak_kib file_bytes" | cut -d' ' -f$column)
  awk -v n="$name" -v o="$o" -v p="$p" 'BEGIN { printf "median %-10s labelsheet %10s   glabels %10s   peer/labelsheet %.2f\n", n, o, p, (o > 0 ? p / o : 0) }'
done
echo "pages: labelsheet $(pdfinfo "$work/shelf.PDF" | awk '/^Pages/ { print $2 }'), glabels $(pdfinfo "$work/peer.pdf" | awk '/^Pages/ { print $2 }')"
