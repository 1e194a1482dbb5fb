#!/usr/bin/env bash
# Takes docs/main-window.png and docs/preview.png: the real program on a
# private X server without a window manager (so each picture is a window's
# client area), a sheet typed in and its preview opened with the keyboard.
# Usage: docs/screenshot.sh [PROGRAM]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build-release/src/app/labelsheet}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$program"
fi
work=$(mktemp -d)
(cd "$work" && TMPDIR="$work" exec "$program") &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT

window() {  # the id of the window whose title matches $1
  local id=
  for _ in $(seq 1 100); do
    id=$(xwininfo -root -tree | awk -v title="$1" '$0 ~ title {print $1; exit}' || true)
    [ -n "$id" ] && break
    sleep 0.05
  done
  [ -n "$id" ] || { echo "no window $1" >&2; exit 1; }
  echo "$id"
}

main=$(window IMPRIME)
sleep 0.5  # painted and settled
/usr/bin/import -window "$main" "$root/docs/main-window.png"
echo "wrote docs/main-window.png"

xdotool type --delay 20 "Caja de tornillos M4"
xdotool key Tab
xdotool type --delay 20 "ab-123"
xdotool key Return Return
preview=$(window 'gina \[1/1\]')
sleep 0.5
/usr/bin/import -window "$preview" "$root/docs/preview.png"
echo "wrote docs/preview.png"
