#!/usr/bin/env bash
# Takes docs/main-window.png: the real program on a private X server
# without a window manager (so the picture is the client area, 600 x 240).
# Usage: docs/screenshot.sh [PROGRAM]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build-release/src/app/labelsheet}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$program"
fi
"$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
id=
for _ in $(seq 1 100); do
  id=$(xwininfo -root -tree | awk '/IMPRIME/ {print $1; exit}' || true)
  [ -n "$id" ] && break
  sleep 0.05
done
[ -n "$id" ] || { echo "the main window did not appear" >&2; exit 1; }
sleep 0.5  # painted and settled
/usr/bin/import -window "$id" "$root/docs/main-window.png"
echo "wrote docs/main-window.png"
