#!/usr/bin/env bash
# Installs the Debian packages Tarvolin needs to build, run and test, only those still missing.
# Quiet and idempotent; uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    qt6-base-dev libgl1-mesa-dev
    libasound2-dev libpulse-dev libsndfile1-dev libsoxr-dev libftdi1-dev
    libfftw3-dev libx11-dev libxtst-dev libpugixml-dev libdbus-1-dev liblo-dev libola-dev
    pulseaudio pulseaudio-utils alsa-utils sox
    help2man file
    qlcplus-data
    ableton-link-dev
)
if [ "${TARVOLIN_SETUP_TEST:-0}" = 1 ]; then
    packages+=(tshark ola xvfb rtkit stress-ng aubio-tools lintian desktop-file-utils appstream
        ableton-link-utils jackd2)
    # ip gives the network tests their namespaces' loopback and veth pairs; Debian's smallest
    # images leave it out.
    packages+=(iproute2)
    # oscsend and oscdump drive and hear tarvolin-cli run over OSC.
    packages+=(liblo-tools)
    # ALSA's sound-server device, through which the capture tests record with ALSA.
    packages+=(libasound2-plugins)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "Tarvolin needs these packages and cannot install them without root or sudo: ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
