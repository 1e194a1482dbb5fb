#!/usr/bin/env bash
# Installs every Debian package that building, running, testing and
# benchmarking labelsheet needs: the union of the lists in scripts/packages/.
# Safe to run again; works as root or through sudo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

mapfile -t packages < <(cat "$here"/packages/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

# The tests run the program under a Spanish locale (numbers must not follow
# its decimal comma): es_ES.UTF-8 is generated when the machine lacks it.
ensure_locale() {
  locale -a 2>/dev/null | grep -qix 'es_ES.utf-\?8' && return 0
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "setup: generating the locale es_ES.UTF-8"
  "${as_root[@]}" localedef -i es_ES -f UTF-8 es_ES.UTF-8
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  ensure_locale
  exit 0
fi

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_locale
