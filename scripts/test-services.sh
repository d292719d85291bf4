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
        for pidfile in "$TARVOLIN_SERVICE_DIR"/*.pid; do
            [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
        done
        rm -rf "$TARVOLIN_SERVICE_DIR"
    fi
}
