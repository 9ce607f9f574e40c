#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds each (default 10), one after the other, each as one
# process, on its seed corpus (fuzz/corpus/NAME) plus what earlier runs found (kept in
# BUILD_DIR/corpus/NAME). Findings go to fuzz/findings/; the script fails when a target fails.
#
# Usage: scripts/run-fuzz.sh [SECONDS] [BUILD_DIR]      (default build/fuzz)
#        FUZZ_RUNS=N scripts/run-fuzz.sh ...             run N inputs per target instead
#        FUZZ_ONLY=fuzz_jpeg scripts/run-fuzz.sh ...     only the named target(s)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
build=${2:-build/fuzz}
bin=$build/fuzz
mkdir -p fuzz/findings
status=0
found=0
for t in "$bin"/fuzz_*; do
    [ -x "$t" ] || continue
    name=$(basename "$t")
    if [ -n "${FUZZ_ONLY:-}" ] && [[ " $FUZZ_ONLY " != *" $name "* ]]; then continue; fi
    found=$((found + 1))
    work=$build/corpus/$name
    mkdir -p "$work"
    seeds=fuzz/corpus/$name
    [ -d "$seeds" ] || seeds=""
    # Input sizes: the command-driven targets fill long datagrams and blocks with zeros, so
    # short inputs reach every length and keep the runs fast; pictures may be larger. The
    # settings round trip parses each file three times and rewrites it once per key, so it
    # gets small files (long values and lines are fuzz_ini's part).
    case $name in
        fuzz_datagram | fuzz_lang) extra=(-max_len=2048) ;;
        fuzz_settings) extra=(-max_len=512) ;;
        fuzz_serial) extra=(-max_len=1200) ;;
        fuzz_jpeg) extra=(-max_len=16384) ;;
        *) extra=() ;;
    esac
    if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); what="$FUZZ_RUNS runs"
    else limit=(-max_total_time="$secs"); what="${secs}s"; fi
    echo "== $name: $what"
    log=fuzz/findings/$name.log
    if ! "$t" "${limit[@]}" "${extra[@]}" -print_final_stats=1 \
            -artifact_prefix=fuzz/findings/"$name"- "$work" $seeds > "$log" 2>&1; then
        echo "FAILED: $name (see $log)"
        tail -n 40 "$log"
        status=1
    else
        grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" | tr '\n' ' ' || true
        echo
    fi
done
if [ "$found" -eq 0 ]; then
    echo "run-fuzz: no fuzz targets in $bin (cmake --preset fuzz && cmake --build --preset fuzz)"
    exit 1
fi
exit $status
