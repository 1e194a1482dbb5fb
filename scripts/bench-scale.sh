#!/usr/bin/env bash
# How the command's cost grows with its list, each run a whole process under
# /usr/bin/time -v:
#   pdf      --csv LIST --pdf for lists of 1,000, 14,000 and 100,000 labels,
#            each row a code of its own (every picture distinct);
#   copies   the same for one row of 1,000 copies, ten times over (pictures
#            that repeat within a page and from page to page);
#   refused  a list of 16 MB (2.3 million rows) where every row is wrong;
#   print    --csv LIST --print of 200 pages (2,800 labels) to the built-in
#            printer, with the most $TMPDIR held at any moment (sampled
#            every 0.1 s: the page files and the document being made).
# For each: wall time, CPU time (user + system), peak memory and the file's
# size. Lists of 100,000 labels take the longest; SIZES chooses others.
#
# Usage: scripts/bench-scale.sh [pdf] [copies] [refused] [print]
# LABELSHEET=PROGRAM measures that program instead of a Release build's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(pdf copies refused print)
sizes=${SIZES:-"1000 14000 100000"}
cd "$root"

program=${LABELSHEET:-$(bash "$root/scripts/release-program.sh")}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
# The built-in printer lays the sheet out: no CUPS server is asked.
export HOME="$work/home" CUPS_SERVER=localhost:1 TMPDIR="$work" XDG_RUNTIME_DIR="$work"
unset DISPLAY WAYLAND_DISPLAY

# One whole process in the work folder: "wall_s cpu_s peak_KiB file_bytes"
# (file_bytes 0 when it writes none, as a refusal does).
measure() {
  local output=$1
  shift
  rm -f "$work/$output"
  local start end status=0
  start=$(date +%s%N)
  (cd "$work" && /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/err") || status=$?
  end=$(date +%s%N)
  local bytes=0
  [ ! -f "$work/$output" ] || bytes=$(stat -c %s "$work/$output")
  awk -v bytes="$bytes" -v ns=$((end - start)) -v status="$status" '
    /User time/ { user = $NF }
    /System time/ { sys = $NF }
    /Maximum resident set size/ { rss = $NF }
    END { printf "%8.2f %7.2f %9d %11d  (exit %d)\n", ns / 1e9, user + sys, rss, bytes, status }' "$work/time"
}

header() { printf '%-26s %8s %7s %9s %11s\n' "$1" "wall s" "cpu s" "peak KiB" "bytes"; }

pdf() {
  header "labels, codes all distinct"
  local n
  for n in $sizes; do
    awk -v n="$n" 'BEGIN { print "description,code"; for (i = 1; i <= n; i++) printf "CAJA DE TORNILLOS %d,AB-%06d\n", i, i }' \
      >"$work/list.csv"
    printf '%-26s ' "$n"
    measure out.PDF "$program" --csv list.csv --pdf out.pdf
  done
}

copies() {
  header "labels, 1,000 copies a row"
  local n rows
  for n in $sizes; do
    rows=$((n / 1000))
    [ "$rows" -gt 0 ] || rows=1
    {
      echo "description,code,copies"
      seq 1 "$rows" | awk '{ printf "CAJA DE TORNILLOS %d,AB-%06d,1000\n", $1, $1 }'
    } >"$work/list.csv"
    printf '%-26s ' "$((rows * 1000))"
    measure out.PDF "$program" --csv list.csv --pdf out.pdf
  done
}

refused() {
  header "rows refused"
  # Seven bytes a row, each code refused by Code 39.
  awk 'BEGIN { for (i = 0; i < 2300000; i++) print "x,!!!!" }' >"$work/list.csv"
  printf '%-26s ' "2300000 ($(($(stat -c %s "$work/list.csv") / 1048576)) MB)"
  measure out.PDF "$program" --csv list.csv --pdf out.pdf
}

print() {
  header "labels printed"
  awk 'BEGIN { print "description,code"; for (i = 1; i <= 2800; i++) printf "CAJA DE TORNILLOS %d,AB-%06d\n", i, i }' \
    >"$work/list.csv"
  mkdir -p "$work/tmp"
  local most=0 used
  printf '%-26s ' 2800
  TMPDIR="$work/tmp" measure none "$program" --csv list.csv --print &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    # Files come and go while du counts them.
    used=$( (du -sb "$work/tmp" 2>/dev/null || true) | cut -f1)
    [ "${used:-0}" -le "$most" ] || most=$used
    sleep 0.1
  done
  wait "$pid"
  echo "TMPDIR at its peak: $((most / 1024)) KiB"
}

for part in "${parts[@]}"; do
  "$part"
  echo
done
