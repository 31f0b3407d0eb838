#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/deps.txt that are not yet installed.
# pipewire-alsa (for the tests' private PipeWire) would make PipeWire ALSA's "default" for the whole
# machine through its files in ALSA's configuration folders: those are diverted first, under names ALSA
# does not read (it loads only *.conf there), so every other program keeps the machine's own "default".
# The tests that use PipeWire name its PCM in a configuration of their own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

divert_pipewire_alsa() {
  local file
  for file in /usr/share/alsa/alsa.conf.d/50-pipewire.conf /usr/share/alsa/alsa.conf.d/99-pipewire-default.conf \
              /etc/alsa/conf.d/50-pipewire.conf /etc/alsa/conf.d/99-pipewire-default.conf; do
    dpkg-divert --listpackage "$file" 2>/dev/null | grep -qx LOCAL && continue
    "${sudo_cmd[@]}" dpkg-divert --local --quiet --rename --divert "$file.bench-off" --add "$file"
  done
}
grep -qx pipewire-alsa "$here/deps.txt" && divert_pipewire_alsa

missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done < "$here/deps.txt"
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
