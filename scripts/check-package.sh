#!/usr/bin/env bash
# Builds the Debian package from build/default, checks it with lintian, installs it on this
# machine, runs the installed programs and the demo show, validates the desktop entry and the
# AppStream metainfo, and removes the package again (purge), also when a check fails.
# Needs root or sudo: it installs into /usr. A tarvolin package already installed here is
# replaced and then purged.
set -uo pipefail
cd "$(dirname "$0")/.."

build=build/default
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "checking the package needs root or sudo" >&2
    exit 1
fi

scratch=$(mktemp -d)
installed=0
cleanup() {
    if [ $installed -eq 1 ]; then
        "${sudo[@]}" dpkg --purge tarvolin >/dev/null || echo "--- dpkg --purge tarvolin FAILED"
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

status=0
check() {  # check <what> <command...>: runs one check, remembers a failure, keeps going
    local what=$1; shift
    if "$@" >"$scratch/out" 2>&1; then
        echo "--- $what: ok"
    else
        echo "--- $what FAILED:"
        tail -n 40 "$scratch/out"
        status=1
    fi
}

rm -f "$build"/tarvolin_*.deb
if ! (cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1; then
    echo "--- cpack FAILED:"
    tail -n 40 "$scratch/cpack.log"
    exit 1
fi
deb=$(ls "$build"/tarvolin_*.deb)
echo "--- built $deb"

check "lintian" lintian --fail-on error "$deb"
if ! "${sudo[@]}" dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1; then
    echo "--- dpkg -i FAILED:"
    tail -n 40 "$scratch/dpkg.log"
    exit 1
fi
installed=1

share=/usr/share/tarvolin
version=$(sed -n 's/^project(Tarvolin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
export TARVOLIN_HOME="$scratch/home"
check "tarvolin-cli --version" bash -c "/usr/bin/tarvolin-cli --version | grep -x 'tarvolin-cli $version.*'"
check "tarvolin --version without a display" bash -c \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/tarvolin --version | grep -x 'tarvolin $version.*'"
# 8 s of the demo track at 20 ms per cycle: at least 400 frames under the header line, and the
# lights move.
check "render of the installed demo show" bash -c "
    /usr/bin/tarvolin-cli render --project $share/demo/demo.tvl --audio $share/demo/demo-track.wav \
        --frames $scratch/frames.csv &&
    [ \$(wc -l < $scratch/frames.csv) -ge 401 ] &&
    [ \$(cut -d, -f3- $scratch/frames.csv | tail -n +2 | sort -u | wc -l) -gt 10 ]"
# The first start of the installed desktop program opens the demo show it ships; ended like a
# logout, it keeps that show as its last project.
check "first start opens the installed demo show" bash -c "
    mkdir -p $scratch/first && cd $scratch &&
    { QT_QPA_PLATFORM=offscreen TARVOLIN_HOME=$scratch/first timeout -s TERM 8 /usr/bin/tarvolin;
      true; } &&
    /usr/bin/tarvolin-cli dump $scratch/first/last.tvl | grep -q 'gobos.ch'"
check "installed files" bash -c "
    for f in /usr/lib/udev/rules.d/60-tarvolin-ftdi.rules $share/aplikace.htm $share/sin2kHz.wav \
        /usr/share/icons/hicolor/scalable/apps/tarvolin.svg \
        /usr/share/icons/hicolor/48x48/apps/tarvolin.png; do
        [ -f \$f ] || { echo missing \$f; exit 1; }
    done
    bash -n /usr/share/bash-completion/completions/tarvolin-cli"
# The real-time rule for the audio group, where pam_limits reads it, kept over upgrades as the
# administrator's configuration, and read as a valid rule.
check "limits rule" bash -c "
    rule=/etc/security/limits.d/95-tarvolin-audio.conf &&
    [ -f \$rule ] && dpkg-query -W -f='\${Conffiles}\n' tarvolin | grep -q \" \$rule \" &&
    grep -Eq '^@audio[[:space:]]+-[[:space:]]+rtprio[[:space:]]+[0-9]+' \$rule"
check "desktop entry" desktop-file-validate /usr/share/applications/example.tarvolin.Tarvolin.desktop
check "AppStream metainfo" appstreamcli validate --no-net \
    /usr/share/metainfo/example.tarvolin.Tarvolin.metainfo.xml
check "man pages" bash -c "man -l /usr/share/man/man1/tarvolin-cli.1.gz | grep -q 'render --project' &&
    man -l /usr/share/man/man1/tarvolin.1.gz | grep -q -- '--first-project'"

installed=0
check "dpkg --purge" bash -c "${sudo[*]} dpkg --purge tarvolin && [ ! -e /usr/bin/tarvolin ] && [ ! -d $share ] &&
    [ ! -e /etc/security/limits.d/95-tarvolin-audio.conf ]"
exit $status
