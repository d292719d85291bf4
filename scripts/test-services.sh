# Sourced by test.sh: starts the services the tests need and stops them again.
# Each service exports what the tests need to find it.

start_test_services() {
    TARVOLIN_SERVICE_DIR=$(mktemp -d)
    export TARVOLIN_SERVICE_DIR
    if [ -x scripts/start-pulse.sh ]; then
        scripts/start-pulse.sh "$TARVOLIN_SERVICE_DIR" || echo "warning: sound server did not start"
        [ -f "$TARVOLIN_SERVICE_DIR/pulse.env" ] && source "$TARVOLIN_SERVICE_DIR/pulse.env"
    fi
}

stop_test_services() {
    if [ -n "${TARVOLIN_SERVICE_DIR:-}" ]; then
        # Keep the sound server's log for a look after a failed run.
        [ -f "$TARVOLIN_SERVICE_DIR/pulse.log" ] && cp "$TARVOLIN_SERVICE_DIR/pulse.log" build/pulse-last.log 2>/dev/null
        for pidfile in "$TARVOLIN_SERVICE_DIR"/*.pid; do
            [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
        done
        rm -rf "$TARVOLIN_SERVICE_DIR"
        TARVOLIN_SERVICE_DIR=
    fi
}

# Each test stage gets freshly started services, so one stage cannot leave them broken for the
# next.
restart_test_services() {
    stop_test_services
    start_test_services
}
