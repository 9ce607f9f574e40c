#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds each (default 10) on its seed corpus.
# Findings go to fuzz/findings/; the script fails when a target fails.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
bin=build/fuzz/fuzz
mkdir -p fuzz/findings
status=0
for t in "$bin"/fuzz_*; do
    [ -x "$t" ] || continue
    name=$(basename "$t")
    work=$(mktemp -d)
    seeds=fuzz/corpus/$name
    [ -d "$seeds" ] || seeds=""
    echo "== $name: ${secs}s"
    if ! "$t" -max_total_time="$secs" -print_final_stats=1 -artifact_prefix=fuzz/findings/"$name"- \
            "$work" $seeds > "fuzz/findings/$name.log" 2>&1; then
        echo "FAILED: $name (see fuzz/findings/$name.log)"
        tail -n 40 "fuzz/findings/$name.log"
        status=1
    else
        grep -E 'stat::number_of_executed_units' "fuzz/findings/$name.log" || true
    fi
    rm -rf "$work"
done
exit $status
