#!/usr/bin/env bash
# Starts a private PulseAudio daemon for the tests: no hardware, a null sink at the engine's own
# rate (22 050 Hz mono) whose monitor is the default source. Writes DIR/pulse.env (sourced by the
# test script) and DIR/pulse.pid (stopped by it).
set -euo pipefail
dir=${1:?usage: start-pulse.sh DIR}
command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; exit 1; }

mkdir -p "$dir/pulse-runtime" "$dir/pulse-state"
export PULSE_RUNTIME_PATH="$dir/pulse-runtime"
export PULSE_STATE_PATH="$dir/pulse-state"
export PULSE_SERVER="unix:$dir/pulse.sock"

pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no -n --disable-shm=yes \
    --log-target=file:"$dir/pulse.log" \
    --load="module-native-protocol-unix socket=$dir/pulse.sock auth-anonymous=1" \
    --load="module-null-sink sink_name=ci_sink rate=22050 channels=1" \
    </dev/null >/dev/null 2>&1 &
echo $! > "$dir/pulse.pid"

for _ in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then
        pactl set-default-source ci_sink.monitor >/dev/null
        pactl set-default-sink ci_sink >/dev/null
        cat > "$dir/pulse.env" <<ENV
export PULSE_SERVER="$PULSE_SERVER"
export PULSE_RUNTIME_PATH="$PULSE_RUNTIME_PATH"
export PULSE_STATE_PATH="$PULSE_STATE_PATH"
export TARVOLIN_TEST_PULSE=1
ENV
        exit 0
    fi
    sleep 0.1
done
echo "the test sound server did not answer within 10 s (see $dir/pulse.log)" >&2
kill "$(cat "$dir/pulse.pid")" 2>/dev/null || true
exit 1
