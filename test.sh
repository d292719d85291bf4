#!/usr/bin/env bash
# Sets up what is missing, builds every preset the tests need and runs all tests: the whole suite
# of the optimised build, then the core and window tests under AddressSanitizer and the core tests
# under ThreadSanitizer; last the Debian package is built, checked, installed and removed.
set -uo pipefail
cd "$(dirname "$0")"
export TARVOLIN_SETUP_TEST=1
scripts/setup.sh || exit 1

jobs=$(nproc)
status=0
step() {  # step <name> <command...>: runs one stage, remembers a failure, keeps going
    local name=$1; shift
    echo "=== $name"
    if ! "$@"; then
        echo "=== $name FAILED"
        status=1
    fi
}

# Services the tests talk to (a private sound server with a null sink), stopped on exit.
source scripts/test-services.sh
trap stop_test_services EXIT

for preset in default asan tsan; do
    step "configure $preset" cmake --preset "$preset" >/dev/null
    step "build $preset" cmake --build --preset "$preset" -j "$jobs"
done
if [ -x scripts/run-fuzzers.sh ]; then
    step "fuzz" scripts/run-fuzzers.sh
fi
for preset in default asan tsan; do
    if [ "$preset" = tsan ]; then
        # The sound server's client library is not built for ThreadSanitizer and trips it; the
        # tests that need the server skip themselves there, and nothing else may reach one.
        stop_test_services
        unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH TARVOLIN_TEST_PULSE
    else
        restart_test_services
    fi
    step "tests $preset" ctest --preset "$preset" -j "$jobs"
done

# The Debian package of the optimised build: lintian, installed on this machine, its programs and
# demo show run, its desktop entry and metainfo validated, purged again.
step "package" scripts/check-package.sh

if [ $status -ne 0 ]; then
    echo "Some stages failed."
fi
exit $status
