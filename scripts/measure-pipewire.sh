#!/usr/bin/env bash
# Measures the capture on PipeWire (pipewire-pulse serves the program's PulseAudio client): starts
# PipeWire, WirePlumber and pipewire-pulse headless with a private runtime directory and session
# bus, a null sink as the default sink (its monitor the default source), then runs each benchmark
# of bench/capture_latency_bench that the filter selects. While one runs it samples the graph:
# the period the driver ran at (`pw-profiler`, as frames of 48 kHz) and the latency each running
# node asked for (`pw-dump`), printed under the benchmark's own line. A client's record fragment
# sets the period of the whole graph, every application's, which is what this shows.
#
# Needs the Debian packages pipewire, pipewire-pulse, wireplumber, pulseaudio-utils and dbus
# (not installed by setup.sh: no test needs them). Everything it started is stopped at the end.
#
# usage: scripts/measure-pipewire.sh [--bench PATH] [--filter REGEX] [--cores LIST]
set -uo pipefail
self=$(realpath "$0")

bench=build/default/bench/capture_latency_bench
filter='BM_CaptureDelivery/alsa:0/monitor:0/capture_rt:1|BM_ClickToAnalysis_SinkMonitor'
cores=12-14
while [ $# -gt 0 ]; do
    case $1 in
        --bench) bench=$(realpath "$2"); shift 2 ;;
        --filter) filter=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        --inside) inside=1; shift ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
cd "$(dirname "$self")/.." || exit 1
bench=$(realpath "$bench")
[ -x "$bench" ] || { echo "no benchmark program at $bench" >&2; exit 1; }
for tool in pipewire wireplumber pipewire-pulse pw-profiler pw-dump pactl dbus-run-session python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

if [ -z "${inside:-}" ]; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    mkdir -m 700 "$dir/run"
    unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH
    XDG_RUNTIME_DIR="$dir/run" dbus-run-session -- "$self" --inside --bench "$bench" \
        --filter "$filter" --cores "$cores"
    exit $?
fi

# Inside the session bus, with the private runtime directory.
work=$(dirname "$XDG_RUNTIME_DIR")
pids=()
stop() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
}
trap stop EXIT
pipewire >"$work/pipewire.log" 2>&1 & pids+=($!)
sleep 0.5
wireplumber >"$work/wireplumber.log" 2>&1 & pids+=($!)
pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 & pids+=($!)
for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info 2>/dev/null | grep -q PipeWire || { echo "pipewire-pulse did not answer" >&2; exit 1; }
pactl load-module module-null-sink sink_name=ci_sink >/dev/null
pactl set-default-sink ci_sink
pactl set-default-source ci_sink.monitor
echo "$(pactl info | grep 'Server Name'); graph at rest: $(pw-metadata -n settings 2>/dev/null |
    grep -o "clock.quantum' value:'[0-9]*" | grep -o '[0-9]*$') frames"

"$bench" --benchmark_list_tests --benchmark_filter="$filter" | while read -r name; do
    taskset -c "$cores" "$bench" --benchmark_filter="^${name}\$" >"$work/bench.out" 2>&1 &
    running=$!
    sleep 4  # past the benchmark's start-up
    (cd "$work" && timeout 1.5 pw-profiler -o "$work/profiler.log" >/dev/null 2>&1)
    pw-dump >"$work/dump.json" 2>/dev/null
    wait "$running"
    grep -a "^BM_" "$work/bench.out" | tr -s ' '
    python3 - "$work" <<'PY'
import json, statistics, sys
work = sys.argv[1]
nodes = [o["info"] for o in json.load(open(work + "/dump.json"))
         if o.get("type", "").endswith("Node") and o["info"].get("state") == "running"]
asked = ", ".join(f'{n["props"].get("node.name")} {n["props"]["node.latency"]}'
                  for n in nodes if "node.latency" in n["props"])
periods = [int(line.split()[0]) for line in open(work + "/profiler.log") if line.strip()]
if periods:
    us = statistics.median(periods)
    print(f"  graph period {us / 1000:.2f} ms = {round(us * 48000 / 1e6)} frames of 48 kHz; "
          f"asked: {asked}")
else:
    print(f"  graph idle; asked: {asked}")
PY
done
