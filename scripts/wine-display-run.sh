#!/usr/bin/env bash
# Runs a Windows program that makes windows under Wine, on an X server of its own:
#   wine-display-run.sh PREFIX PROGRAM [ARGS...]
# A private Xvfb is started for the run and the Wine server of PREFIX inside it (scripts/
# wine-run.sh makes the prefix on first use); both end with the program. Runs on one prefix
# take turns, so a run never meets the server or the display of another.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(realpath -m "$1")"
shift
mkdir -p "$(dirname "$prefix")"
exec 8>"$prefix.display.lock"
flock 8
export WINEPREFIX="$prefix"
number="$(mktemp)"
Xvfb -displayfd 9 -nolisten tcp -screen 0 1280x1024x24 9>"$number" </dev/null >/dev/null 2>&1 8>&- &
xvfb=$!
finish() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -f "$number"
}
trap finish EXIT
for _ in $(seq 100); do [[ -s "$number" ]] && break; sleep 0.05; done
[[ -s "$number" ]] || { echo "wine-display-run: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$number")"
# A server left by an earlier run that was killed belongs to a display that is gone.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
rc=0
"$root/scripts/wine-run.sh" "$prefix" "$@" 8>&- || rc=$?
exit "$rc"
