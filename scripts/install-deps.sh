#!/usr/bin/env bash
# Installs the Debian 12 packages Tarvolen builds, tests and runs with; quick when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  juce-modules-source libasound2-dev libjack-jackd2-dev jackd2
  libfreetype-dev libfontconfig1-dev fonts-dejavu-core fonts-manrope fonts-jetbrains-mono
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxrender-dev libxcomposite-dev
  libcurl4-gnutls-dev libwebkit2gtk-4.0-dev libgtk-3-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libeigen3-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick xdotool twm xfonts-base python3 strace gdb
  pipewire pipewire-jack pipewire-alsa wireplumber dbus-user-session alsa-utils
)
# pipewire-jack's libjack is reached from its own folder (the program loads it there itself, the tests and tools through
# pw-jack): jackd's libjack stays the machine's (its ld.so.conf example is never installed). pipewire-alsa sends ALSA's "default" to a PipeWire server where one runs.

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
