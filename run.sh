#!/usr/bin/env bash
# Sets up what is missing, builds the optimised program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake --preset default >/dev/null
# Only the two programs and their libraries: the tests and benchmarks are ./test.sh's business.
cmake --build --preset default --target tarvolin tarvolin-cli
if [ -x build/default/apps/desktop/tarvolin ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    cd examples
    exec ../build/default/apps/desktop/tarvolin --first-project demo.tvl "$@"
fi
# No desktop: the engine runs headless; without arguments it plays the demo show on its own track.
if [ $# -eq 0 ]; then
    set -- --project examples/demo.tvl --audio-file examples/demo-track.wav
fi
exec build/default/apps/cli/tarvolin-cli run "$@"
