#!/usr/bin/env bash
# Measures how steady the cycle is for each way it can be scheduled, idle and with every core
# busy: `tarvolin-cli run` with a virtual interface and the test sound server's input, as root
# (SCHED_FIFO), as an ordinary user through RealtimeKit, as a member of the audio group under the
# package's limits rule, and as an ordinary user with neither. Prints one line per run: the
# scheduling the cycle reported and the kernel's view of its thread, the interval and its jitter
# (median, 99th percentile, maximum in ms), the frames not sent and the page faults of the cycle's
# thread while it ran; under it the kernel's view of the capture's thread (the sound server
# client's) and the scheduling the capture reported.
#
# Needs root: it creates two users (removed again), starts the system bus, RealtimeKit and a
# polkit rule that stands in for the active desktop session RealtimeKit's policy asks for, and
# installs the limits rule while it runs, unless they are there already. Everything it started
# or installed is stopped or removed at the end.
#
# usage: scripts/measure-realtime.sh [--cli PATH] [--seconds N] [--stress-cpus N]
#                                    [--only root|rtkit|limits|none] [--only-load idle|stress]
set -uo pipefail
cd "$(dirname "$0")/.."

cli=build/default/apps/cli/tarvolin-cli
seconds=60
cpus=$(nproc)
only=""
onlyLoad=""
while [ $# -gt 0 ]; do
    case $1 in
        --cli) cli=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --stress-cpus) cpus=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --only-load) onlyLoad=$2; shift 2 ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" -eq 0 ] || { echo "measure-realtime.sh needs root" >&2; exit 1; }
cli=$(realpath "$cli")
[ -x "$cli" ] || { echo "no tarvolin-cli at $cli" >&2; exit 1; }
command -v stress-ng >/dev/null || { echo "stress-ng is not installed" >&2; exit 1; }

user=tarvolin-rt
audioUser=tarvolin-rt-audio
rule=/etc/security/limits.d/95-tarvolin-audio.conf
polkitRule=/etc/polkit-1/rules.d/49-tarvolin-measure.rules
scratch=$(mktemp -d)
chmod 755 "$scratch"
started=()
removeFiles=()
removeUsers=()

cleanup() {
    local pids=("${started[@]}")
    [ -f "$scratch/s/pulse.pid" ] && pids+=("$(cat "$scratch/s/pulse.pid")")
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for f in "${removeFiles[@]}"; do rm -f "$f"; done
    # A user is removed only once nothing of it runs any more (the sound server).
    for _ in $(seq 50); do
        local alive=0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ $alive -eq 0 ] && break
        sleep 0.1
    done
    for u in "${removeUsers[@]}"; do userdel "$u" || echo "could not remove the user $u" >&2; done
    [ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT

for u in "$user" "$audioUser"; do
    if ! id "$u" >/dev/null 2>&1; then
        useradd -M -d "$scratch" -s /bin/bash "$u" && removeUsers+=("$u")
    fi
done
usermod -a -G audio "$audioUser"

if ! dbus-send --system --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId \
    >/dev/null 2>&1; then
    mkdir -p /run/dbus
    rm -f /run/dbus/pid  # left by a bus that is gone
    started+=("$(dbus-daemon --system --fork --print-pid)")
    sleep 0.3
fi
rtkitName() {
    dbus-send --system --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.RealtimeKit1 2>/dev/null |
        grep -q "boolean true"
}
if ! rtkitName; then
    # RealtimeKit forbids itself to write files; its log goes through a pipe.
    /usr/libexec/rtkit-daemon --stderr 2>&1 | cat >"$scratch/rtkit.log" &
    sleep 1
    started+=("$(pgrep -n -x rtkit-daemon)")
fi
if [ ! -f "$polkitRule" ]; then
    mkdir -p "$(dirname "$polkitRule")"
    cat >"$polkitRule" <<EOF
// Written by Tarvolin's scripts/measure-realtime.sh while it runs: RealtimeKit's policy allows
// only processes of an active desktop session, which a measurement on a server has not.
polkit.addRule(function(action, subject) {
    if (action.id == "org.freedesktop.RealtimeKit1.acquire-real-time" && subject.user == "$user")
        return polkit.Result.YES;
});
EOF
    removeFiles+=("$polkitRule")
    sleep 1
fi
if [ ! -f "$rule" ]; then
    install -m 644 packaging/limits.d/95-tarvolin-audio.conf "$rule"
    removeFiles+=("$rule")
fi

# The test sound server, owned by the ordinary user as a desktop's would be.
mkdir "$scratch/s" && chown "$user" "$scratch/s"
runuser -u "$user" -- env HOME="$scratch/s" scripts/start-pulse.sh "$scratch/s" >/dev/null ||
    { echo "the test sound server did not start" >&2; exit 1; }
chmod 755 "$scratch/s"
source "$scratch/s/pulse.env"

# Runs one measurement: run <mode> <load>.
run() {
    local mode=$1 load=$2 as=() extra=() out="$scratch/run.out"
    case $mode in
        root) as=() ;;
        rtkit) as=(runuser -u "$user" --) ;;
        limits) as=(runuser -u "$audioUser" --) ;;
        # RealtimeKit out of reach: the system bus address leads nowhere.
        none) as=(runuser -u "$user" --); extra=(DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent) ;;
    esac
    local home="$scratch/home-$mode"
    mkdir -p "$home" && chmod 777 "$home"
    local stress=""
    if [ "$load" = stress ]; then
        stress-ng --cpu "$cpus" --timeout $((seconds + 10))s >/dev/null 2>&1 &
        stress=$!
        sleep 1
    fi
    "${as[@]}" env HOME="$home" PULSE_SERVER="$PULSE_SERVER" "${extra[@]}" \
        "$cli" run --seconds "$seconds" --virtual-dmx 1 --card 0 --home "$home" >"$out" 2>&1 &
    local runner=$!
    sleep 2
    # The kernel's view of the cycle's thread and its page faults while it runs.
    local pid tid kernel faults0 faults1 captureKernel
    # runuser runs the program as its child; env alone becomes it.
    pid=$(pgrep -P "$runner" || echo "$runner")
    tid=$(ps -L -o tid=,comm= -p "$pid" | awk '$2=="cycle"{print $1; exit}')
    kernel=$(ps -L -o tid=,cls=,rtprio= -p "$pid" | awk -v t="$tid" '$1==t{print $2"/"$3}')
    captureKernel=$(ps -L -o cls=,rtprio=,comm= -p "$pid" | awk '$3=="threaded-ml"{print $1"/"$2; exit}')
    faults0=$(awk '{print $10+$12}' "/proc/$pid/task/$tid/stat" 2>/dev/null)
    sleep $((seconds - 3))
    faults1=$(awk '{print $10+$12}' "/proc/$pid/task/$tid/stat" 2>/dev/null)
    wait "$runner"
    [ -n "$stress" ] && { kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null; }
    local scheduling interval jitter unsent capture
    scheduling=$(sed -n 's/^Cycle: //p' "$out")
    capture=$(sed -n 's/^Capture: //p' "$out")
    interval=$(awk '/^cycle interval/{printf "%s/%s/%s", $6, $8, $10}' "$out")
    jitter=$(awk '/^interval jitter/{printf "%s/%s/%s", $6, $8, $10}' "$out")
    unsent=$(awk '/^not sent:/{print $3"/"$5}' "$out")
    printf '%-7s %-7s %-9s interval %-22s jitter %-20s unsent %-9s faults %-4s %s\n' \
        "$mode" "$load" "$kernel" "$interval" "$jitter" "$unsent" \
        "$(( ${faults1:-0} - ${faults0:-0} ))" "$scheduling"
    printf '%-15s capture %-9s %s\n' "" "${captureKernel:-?}" "$capture"
}

echo "$seconds s per run, stress-ng --cpu $cpus; interval and jitter: median/p99/max ms"
for load in idle stress; do
    [ -n "$onlyLoad" ] && [ "$onlyLoad" != "$load" ] && continue
    for mode in root rtkit limits none; do
        [ -n "$only" ] && [ "$only" != "$mode" ] && continue
        if [ "$mode" = limits ] && [ "$(runuser -u "$audioUser" -- bash -c 'ulimit -r')" = 0 ]; then
            # pam_limits cannot raise a hard limit without CAP_SYS_RESOURCE (containers).
            echo "limits  $load   the rule does not take effect here: RLIMIT_RTPRIO stays 0" \
                "(hard limit $(ulimit -Hr), raising it needs CAP_SYS_RESOURCE)"
            continue
        fi
        run "$mode" "$load"
    done
done
# RealtimeKit takes real time back from every thread when its canary starves.
[ -f "$scratch/rtkit.log" ] && grep -iE "starv|demot" "$scratch/rtkit.log"
exit 0
