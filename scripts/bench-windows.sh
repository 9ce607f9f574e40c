#!/usr/bin/env bash
# The serial round trip of the Windows build under Wine: bench/serial_roundtrip.exe does the
# in-process read exchange RUNS times on a COM port of the build's Wine prefix pointed at the
# pseudo-terminal of brenik-sim serial (the Linux build), at 9600 baud; then brenikctl.exe
# serial read as a whole program, whose time is mostly Wine starting a process. Then the
# start-up of brenik-setup.exe beside a minimal Win32 window with the same manifest and font
# and beside the main window's controls and texts from the description with nothing of the
# program behind them (bench/win32/startup_bench_win.cpp), in turns, under Xvfb with the Wine server running: the
# window binds UDP port 1500, so it runs in a network namespace made here (root), with a
# prefix and an X server of its own. Last, the window flooded by a host of its segment
# (scripts/test-windows.sh floods): the answer to a click and the listing after a burst of
# 10,000 search replies, each from another module, and the serial read's wait while replies
# keep coming as fast as one host sends them.
#   bench-windows.sh [RUNS]     (default 20; make bench-windows)
# Nothing is sent on a real network.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-20}"
win="$root/build/windows"
linux="${BRENIK_LINUX_BUILD:-$root/build/default}"
for f in "$win/bench/serial_roundtrip.exe" "$win/bin/brenikctl.exe" "$linux/sim/brenik-sim" \
    "$win/bench/startup_bench_win.exe" "$win/bench/startup_minimal_win.exe" \
    "$win/bench/startup_described_win.exe"; do
    [[ -x "$f" ]] || { echo "bench-windows: $f is missing (make windows build)" >&2; exit 1; }
done
export WINEPREFIX="$win/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
"$root/scripts/wine-run.sh" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1

work="$(mktemp -d)"
sim=""
link=""
pids=()
namespaces=()
prefixes=("$WINEPREFIX")
cleanup() {
    set +e
    [[ -n "$sim" ]] && { kill -TERM "$sim"; wait "$sim"; } 2>/dev/null
    [[ -n "$link" ]] && rm -f "$link"
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    for p in "${prefixes[@]}"; do WINEPREFIX="$p" wineserver -k 2>/dev/null; done
    for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$work"
}
fail() { echo "bench-windows: $*" >&2; exit 1; }
trap cleanup EXIT
trap 'exit 130' INT TERM

"$linux/sim/brenik-sim" serial --pty --baud 9600 --state "$work/state.json" \
    >"$work/pty" 2>"$work/sim.log" &
sim=$!
for _ in $(seq 50); do [[ -s "$work/pty" ]] && break; sleep 0.1; done
[[ -s "$work/pty" ]] || { cat "$work/sim.log" >&2; echo "bench-windows: brenik-sim did not start" >&2; exit 1; }
port="COM$((40 + RANDOM % 50))"
link="$WINEPREFIX/dosdevices/${port,,}"
ln -sfn "$(head -n 1 "$work/pty")" "$link"

echo "=== serial_roundtrip.exe under Wine ($(wine --version 2>/dev/null)), $port -> $(head -n 1 "$work/pty")"
wine "$win/bench/serial_roundtrip.exe" --port "$port" "$runs" </dev/null | tr -d '\r'

# The whole program: Wine's process start, then the same exchange.
n=$(( runs < 10 ? runs : 10 ))
times=()
for _ in $(seq "$n"); do
    t0=$(date +%s%N)
    wine "$win/bin/brenikctl.exe" serial read --port "$port" </dev/null >/dev/null 2>"$work/err" ||
        { cat "$work/err" >&2; echo "bench-windows: brenikctl.exe serial read failed" >&2; exit 1; }
    times+=($(( ($(date +%s%N) - t0) / 100000 )))  # tenths of a ms
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$(( n / 2 ))]}
[[ $(( n % 2 )) -eq 0 ]] && median=$(( (sorted[n / 2 - 1] + sorted[n / 2]) / 2 ))
ms() { printf '%d.%d' $(( $1 / 10 )) $(( $1 % 10 )); }
printf '%-34s median %6s ms   min %6s   max %6s   (%d runs)\n' "brenikctl.exe serial read (process)" \
    "$(ms "$median")" "$(ms "${sorted[0]}")" "$(ms "${sorted[-1]}")" "$n"

# Start-up to the window shown and idle, and peak working set, beside the minimal window.
setup="$win/bin/brenik-setup.exe"
if [[ ! -f "$setup" ]]; then
    echo "start-up: skipped, no $setup in this build"
elif [[ $(id -u) -ne 0 ]]; then
    echo "start-up: skipped, needs root (the window runs in a network namespace of its own)"
else
    source "$root/scripts/lib/netlab.sh"
    source "$root/scripts/lib/wine_window.sh"
    ns="brkb$$"
    namespaces+=("$ns")
    lab_namespaces "$ns"
    window_prefix "$ns"
    cp "$win/bench/startup_minimal_win.exe" "$win/bench/startup_described_win.exe" "$progdir/"
    echo "=== start-up under Wine and Xvfb, the Wine server running"
    in_ns "$ns" wine "$win/bench/startup_bench_win.exe" "$runs" 'C:\Brenik\brenik-setup.exe' \
        'C:\Brenik\startup_minimal_win.exe' 'C:\Brenik\startup_described_win.exe' </dev/null |
        tr -d '\r'
fi

# The window flooded: figures of the window driver (tests/winui/window_driver.cpp floods).
driver="$win/tests/winui/window_driver.exe"
flood="$linux/bench/reply_flood"
if [[ ! -f "$setup" || ! -f "$driver" || ! -x "$flood" ]]; then
    echo "floods: skipped, needs $setup, $driver and $flood"
elif [[ $(id -u) -ne 0 ]]; then
    echo "floods: skipped, needs root (the window runs in a network namespace of its own)"
else
    echo "=== the window under floods (Wine and Xvfb): 10,000 replies in 1 s, then a flood"
    "$root/scripts/test-windows.sh" floods "$driver" "$setup" "$flood" 10000 |
        grep -E '^(figure|sender|serial port):'
fi
