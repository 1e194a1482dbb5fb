#!/usr/bin/env bash
# labelsheet side by side with gLabels' batch command (the peer), each run as
# a whole process under /usr/bin/time -v, in turn (A, B, A, B, ...), RUNS
# times each (default 5) after one untimed run of each:
#   sheet    labelsheet --pdf against glabels-3-batch on
#            bench/command/label_sheet.glabels: the same A4 sheet of 2 x 7
#            labels (bold 8-point Tahoma, a Code 39 barcode of 80 x 20 mm);
#   list     1,000 labels of a CSV list (72 sheets): labelsheet --csv --pdf
#            against glabels-3-batch merging the same list into
#            bench/command/label_list.glabels;
#   preview  labelsheet LIST.csv on a private Xvfb: from the command's start to
#            the first page painted, then from Ctrl+T to the thumbnails of all
#            72 pages shown (labelsheet's figures only; the peer has no such
#            preview).
# For each part: every run's wall time, CPU time (user + system), peak memory
# and file size, then the medians, the peer/labelsheet ratios and the goals.
# Wall time is taken with nanosecond clocks around /usr/bin/time (so it holds
# /usr/bin/time's own start, about a millisecond, for both programs alike).
# Before trusting a run, the peer's PDFs are judged: their pages counted and
# their barcodes read back with zbarimg, label by label.
#
# Usage: scripts/bench-vs-glabels.sh [RUNS] [sheet] [list] [preview]
# LABELSHEET=PROGRAM measures that program instead of a Release build's.
#
# The peer is Debian's glabels, installed here when missing: it is no
# dependency of the program or of its tests. labelsheet lays the sheet out
# for the built-in printer "PDF" (no CUPS server is asked), so that every
# machine measures the same sheet. The peer gets a fontconfig file that adds
# the folder of fonts-wine's Tahoma, so that both draw the same font.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  runs=$1
  shift
fi
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(sheet list preview)
cd "$root"

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
if ! command -v glabels-3-batch >/dev/null; then
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    glabels >/dev/null
fi
for tool in /usr/bin/time pdfinfo pdftoppm zbarimg Xvfb xdotool import /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup.sh installs it)" >&2; exit 1; }
done

program=${LABELSHEET:-$(bash "$root/scripts/release-program.sh")}

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
export HOME="$work/home" CUPS_SERVER=localhost:1 TMPDIR="$work" XDG_RUNTIME_DIR="$work"
unset DISPLAY WAYLAND_DISPLAY
cat >"$work/fonts.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>/usr/share/wine/fonts</dir>
</fontconfig>
EOF
peer=(env FONTCONFIG_FILE="$work/fonts.conf" glabels-3-batch)

# The list: a first line naming the columns, then 1,000 labels.
{
  echo "description,code"
  for i in $(seq -f %04g 1 1000); do echo "CAJA DE TORNILLOS $i,AB-$i"; done
} >"$work/list.csv"

# One whole process in the work folder, its output file removed first:
# "wall_s cpu_s peak_kib file_bytes".
measure() {
  local output=$1
  shift
  rm -f "$work/$output"
  local start end
  start=$(date +%s%N)
  (cd "$work" && /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/err") ||
    { cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  [ -s "$work/$output" ] || { echo "no $output was written" >&2; exit 1; }
  awk -v bytes="$(stat -c %s "$work/$output")" -v ns=$((end - start)) '
    /User time/ { user = $NF }
    /System time/ { sys = $NF }
    /Maximum resident set size/ { rss = $NF }
    END { printf "%.3f %.2f %d %d\n", ns / 1e9, user + sys, rss, bytes }' "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

pages() { pdfinfo "$1" | awk '/^Pages/ { print $2 }'; }

# How many of the labels of a PDF page (2 x 7 of 95 x 35 mm from 10 mm, 20 mm)
# zbarimg reads as the codes expected, one label at a time.
labels_read() {
  local pdf=$1 page=$2
  shift 2
  local expected=("$@")
  pdftoppm -r 300 -f "$page" -l "$page" -png -singlefile "$pdf" "$work/page"
  local n=0 i=0 row column x y
  for row in 0 1 2 3 4 5 6; do
    for column in 0 1; do
      x=$(((100 + 950 * column) * 300 / 254))
      y=$(((200 + 350 * row) * 300 / 254))
      /usr/bin/convert "$work/page.png" -crop "$((950 * 300 / 254))x$((350 * 300 / 254))+$x+$y" +repage \
        -bordercolor white -border 20 "$work/label.png"
      [ "$i" -ge ${#expected[@]} ] ||
        [ "$(zbarimg --nodbus -q --raw "$work/label.png" || true)" != "${expected[$i]}" ] || n=$((n + 1))
      i=$((i + 1))
    done
  done
  echo "$n"
}

# Runs A and B in turn; prints every run and the medians; $work/$name.ours and
# .peer keep the runs. Arguments: name, our output, peer output, then our
# command, "--", the peer's command.
side_by_side() {
  local name=$1 ours_out=$2 peer_out=$3
  shift 3
  local ours_cmd=() peer_cmd=()
  while [ "$1" != "--" ]; do ours_cmd+=("$1"); shift; done
  shift
  peer_cmd=("$@")
  measure "$ours_out" "${ours_cmd[@]}" >/dev/null
  measure "$peer_out" "${peer_cmd[@]}" >/dev/null
  : >"$work/$name.ours"
  : >"$work/$name.peer"
  printf '%-4s | %-36s | %-36s\n' run "labelsheet" "glabels-3-batch"
  printf '%-4s | %7s %6s %9s %10s | %7s %6s %9s %10s\n' "" "wall s" "cpu s" "peak KiB" bytes \
    "wall s" "cpu s" "peak KiB" bytes
  local run a b
  for run in $(seq 1 "$runs"); do
    a=$(measure "$ours_out" "${ours_cmd[@]}")
    b=$(measure "$peer_out" "${peer_cmd[@]}")
    echo "$a" >>"$work/$name.ours"
    echo "$b" >>"$work/$name.peer"
    # shellcheck disable=SC2086
    printf '%-4s | %7s %6s %9s %10s | %7s %6s %9s %10s\n' "$run" $a $b
  done
  echo
  printf '%-13s | %12s | %12s | %s\n' "median" labelsheet glabels "peer/labelsheet"
  local column o p
  for column in 1 2 3 4; do
    o=$(cut -d' ' -f$column "$work/$name.ours" | median)
    p=$(cut -d' ' -f$column "$work/$name.peer" | median)
    echo "$o" >"$work/$name.ours.$column"
    echo "$p" >"$work/$name.peer.$column"
    awk -v n="$(echo "wall_s cpu_s peak_KiB file_bytes" | cut -d' ' -f$column)" -v o="$o" -v p="$p" \
      'BEGIN { printf "%-13s | %12s | %12s | %.2f\n", n, o, p, (o > 0 ? p / o : 0) }'
  done
}

# Goals: "name speed-up" compares wall medians; peak memory and file size
# must not be above the peer's.
goals() {
  local name=$1 speedup=$2
  awk -v s="$speedup" \
    -v ow="$(cat "$work/$name.ours.1")" -v pw="$(cat "$work/$name.peer.1")" \
    -v om="$(cat "$work/$name.ours.3")" -v pm="$(cat "$work/$name.peer.3")" \
    -v of="$(cat "$work/$name.ours.4")" -v pf="$(cat "$work/$name.peer.4")" 'BEGIN {
      printf "goal: wall at least %sx faster:   %.1fx  %s\n", s, pw / ow, (pw / ow >= s ? "met" : "NOT met")
      printf "goal: peak memory <= the peer\x27s: %d <= %d KiB  %s\n", om, pm, (om <= pm ? "met" : "NOT met")
      printf "goal: file no larger:            %d <= %d bytes  %s\n", of, pf, (of <= pf ? "met" : "NOT met")
    }'
}

sheet() {
  echo "== sheet: one A4 sheet of fourteen labels to PDF ($runs runs each, A/B in turn)"
  side_by_side sheet shelf.PDF peer.pdf \
    "$program" --description "CAJA DE TORNILLOS" --code AB-123 --pdf shelf.pdf -- \
    "${peer[@]}" -o peer.pdf "$root/bench/command/label_sheet.glabels"
  local read
  read=$(labels_read "$work/peer.pdf" 1 AB-123 AB-123 AB-123 AB-123 AB-123 AB-123 AB-123 \
    AB-123 AB-123 AB-123 AB-123 AB-123 AB-123 AB-123)
  echo "pages: labelsheet $(pages "$work/shelf.PDF"), glabels $(pages "$work/peer.pdf");" \
    "glabels' barcodes read by zbarimg: $read/14"
  [ "$read" -eq 14 ] || { echo "the peer's sheet is not the same sheet" >&2; exit 1; }
  goals sheet 15
  echo
}

list() {
  echo "== list: 1,000 labels of a CSV list (72 sheets) to PDF ($runs runs each, A/B in turn)"
  side_by_side list list.PDF peer-list.pdf \
    "$program" --csv list.csv --pdf list.pdf -- \
    "${peer[@]}" -i "$work/list.csv" -o peer-list.pdf "$root/bench/command/label_list.glabels"
  local first=() last=() i read_first read_last
  for i in $(seq -f %04g 1 14); do first+=("AB-$i"); done
  for i in $(seq -f %04g 995 1000); do last+=("AB-$i"); done
  read_first=$(labels_read "$work/peer-list.pdf" 1 "${first[@]}")
  read_last=$(labels_read "$work/peer-list.pdf" 72 "${last[@]}")
  echo "pages: labelsheet $(pages "$work/list.PDF"), glabels $(pages "$work/peer-list.pdf");" \
    "glabels' barcodes read by zbarimg: first sheet $read_first/14, last sheet $read_last/6"
  [ "$(pages "$work/peer-list.pdf")" -eq 72 ] && [ "$read_first" -eq 14 ] && [ "$read_last" -eq 6 ] ||
    { echo "the peer's sheets are not the list's sheets" >&2; exit 1; }
  goals list 10
  echo
}

# Dark pixels (below 20 % grey) in a window's picture on the display.
dark_pixels() {
  DISPLAY=":$1" import -window "$2" png:- 2>/dev/null |
    /usr/bin/convert - -colorspace gray -threshold 20% -format '%[fx:round((1-mean)*w*h)]' info: 2>/dev/null |
    awk '{ printf "%d\n", $1 } END { if (NR == 0) print 0 }'
}

# The first window whose title matches, once it is shown and painted: at
# least MIN_DARK (default 20,000) dark pixels (the bars of a sheet; the
# toolbar's texts and icons have a few hundred), polled every 10 ms, for at
# most a minute.
painted_window() {
  local display=$1 title=$2 pid=$3 window deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    window=$(DISPLAY=":$display" xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1 || true)
    if [ -n "$window" ] && [ "$(dark_pixels "$display" "$window")" -ge "${MIN_DARK:-20000}" ]; then
      echo "$window"
      return
    fi
    kill -0 "$pid" 2>/dev/null || { echo "labelsheet ended before its window showed" >&2; return 1; }
    sleep 0.01
  done
  echo "no window $title was painted within a minute" >&2
  return 1
}

# The preview of the list on a private display: "to_first_page_s
# ctrl_t_to_thumbnails_s". The first page is painted when the window titled
# "Página [1/72]" shows the sheet's bars; the thumbnails (the pane makes the
# picture of every page before it shows) when the pane "Miniaturas" shows
# theirs. Each time holds one screenshot's grab (tens of milliseconds).
preview_once() {
  local display=$1 start t_page keyed t_thumbs window
  start=$(date +%s%N)
  (cd "$work" && DISPLAY=":$display" exec "$program" list.csv >/dev/null 2>&1) &
  local pid=$!
  window=$(painted_window "$display" 'P.*gina \[1/72\]' "$pid") || exit 1
  t_page=$(date +%s%N)
  keyed=$(date +%s%N)
  DISPLAY=":$display" xdotool windowfocus --sync "$window" key ctrl+t
  MIN_DARK=2000 painted_window "$display" '^Miniaturas$' "$pid" >/dev/null || exit 1
  t_thumbs=$(date +%s%N)
  DISPLAY=":$display" import -window root "$work/preview.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a=$((t_page - start)) -v b=$((t_thumbs - keyed)) 'BEGIN { printf "%.3f %.3f\n", a / 1e9, b / 1e9 }'
}

preview() {
  echo "== preview: labelsheet list.csv on a private Xvfb ($runs runs; labelsheet only)"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  local display=""
  for _ in $(seq 1 100); do
    display=$(cat "$work/display" 2>/dev/null || true)
    [ -z "$display" ] || break
    sleep 0.05
  done
  [ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  preview_once "$display" >/dev/null
  : >"$work/preview.runs"
  printf '%-4s | %16s | %22s\n' run "to page 1 s" "Ctrl+T to 72 thumbs s"
  local run r
  for run in $(seq 1 "$runs"); do
    r=$(preview_once "$display")
    echo "$r" >>"$work/preview.runs"
    # shellcheck disable=SC2086
    printf '%-4s | %16s | %22s\n' "$run" $r
  done
  printf '%-4s | %16s | %22s\n' median "$(cut -d' ' -f1 "$work/preview.runs" | median)" \
    "$(cut -d' ' -f2 "$work/preview.runs" | median)"
  [ -z "${PREVIEW_SHOT:-}" ] || cp "$work/preview.png" "$PREVIEW_SHOT"
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  echo
}

echo "labelsheet: $program"
echo "peer: glabels-3-batch $(dpkg-query -W -f='${Version}' glabels); load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo
for part in "${parts[@]}"; do
  case $part in
    sheet | list | preview) "$part" ;;
    *) echo "unknown part $part (sheet, list, preview)" >&2; exit 2 ;;
  esac
done
