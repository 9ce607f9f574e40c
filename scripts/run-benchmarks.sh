#!/usr/bin/env bash
# Runs every benchmark of the default build; each prints its own figures. The LAN ones build
# private network namespaces of their own and need root; they are skipped otherwise.
set -uo pipefail
cd "$(dirname "$0")/.."
bench=build/default/bench
run() {
    echo "=== $*"
    "$bench/$@" || echo "($1 ended with status $?)"
    echo
}
run serial_roundtrip 20
[ -x "$bench/window_serial_cpu" ] && run window_serial_cpu
if [ -x "$bench/startup_bench" ]; then
    run startup_bench 10
    if command -v xvfb-run >/dev/null; then
        echo "=== startup_bench 10 --x11 (under Xvfb)"
        xvfb-run -a -s "-screen 0 1280x1024x24" "$bench/startup_bench" 10 --x11 ||
            echo "(startup_bench --x11 ended with status $?)"
        echo
    fi
fi
if [ "$(id -u)" -eq 0 ]; then
    run search_burst 100 1000 10000
    run search_expect 1000
    run apply_bench
    [ -x "$bench/window_search_burst" ] && run window_search_burst
    run flood_bench 10
else
    echo "=== search_burst, window_search_burst, flood_bench: skipped (they need root for network namespaces)"
fi
