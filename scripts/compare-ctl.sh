#!/usr/bin/env bash
# Runs two builds of brenikctl through the same table of argument vectors and lab runs and
# compares their standard output, standard error and exit code. Every lab run happens in
# private network namespaces made here, with simulated modules started afresh (new state) for
# each program, so both meet the same modules. Nothing is sent outside the namespaces.
#
# Usage: scripts/compare-ctl.sh OLD NEW [SIM]   (SIM: brenik-sim, default build/default/sim)
# COMPARE_ONLY=REGEX runs the rows whose names match; COMPARE_SHOW=1 shows every difference.
#
# Before comparing, both outputs go through one normaliser: figures that depend on timing only
# (reply counts of a search, "sent N ms ago", the order and number of data-stream lines of
# --verbose, which are sorted and taken once) and the temporary folder's name. Rows marked
# "changes" are runs whose output the canary ramp changes on purpose; they are shown, not
# counted as differences. Exit code 0 when every other row is equal.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
old="${1:?usage: compare-ctl.sh OLD NEW [SIM]}"
new="${2:?usage: compare-ctl.sh OLD NEW [SIM]}"
sim="${3:-$root/build/default/sim/brenik-sim}"
for p in "$old" "$new" "$sim"; do
    [[ -x "$p" ]] || { echo "compare-ctl: $p is not a program" >&2; exit 2; }
done
[[ $(id -u) -eq 0 ]] || { echo "compare-ctl: needs root (network namespaces)" >&2; exit 2; }

tag="brkcmp$$"
ns_sw="${tag}s" ns_tool="${tag}t" ns_a="${tag}a" ns_b="${tag}b" ns_c="${tag}c"
work="$(mktemp -d)"
pids=()

stop_sims() {
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}
cleanup() {
    set +e
    stop_sims
    for ns in "$ns_tool" "$ns_a" "$ns_b" "$ns_c" "$ns_sw"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=lib/netlab.sh
source "$root/scripts/lib/netlab.sh"
lab_two_segments "$ns_sw" "$ns_tool" "$ns_a" "$ns_c" "$ns_b"
ip -n "$ns_b" addr add 10.71.1.11/24 dev b0

# start_sim HOST NAME ARGS...: a simulator in host HOST's namespace with a fresh state file.
start_sim() {
    local ns="$1" name="$2"
    shift 2
    rm -f "$work/$name.json"
    ip netns exec "$ns" "$sim" lan --state "$work/$name.json" "$@" 2>"$work/sim-$name.log" &
    pids+=($!)
    for _ in $(seq 100); do [[ -s "$work/$name.json" ]] && return 0; sleep 0.05; done
    echo "compare-ctl: simulator $name did not start" >&2
    cat "$work/sim-$name.log" >&2
    exit 2
}

# The module sets a row runs against.
setup() {
    stop_sims
    case "$1" in
        none) ;;
        std)
            start_sim "$ns_a" a --count 6 --mac-base 024254004A01 --ip-base 10.71.1.21 \
                --restart-ms 300
            start_sim "$ns_c" c --count 2 --mac-base 024254004C01 --ip-base 10.72.1.21 \
                --restart-ms 300
            ;;
        code)
            start_sim "$ns_a" a --count 12 --mac-base 024254006A01 --ip-base 10.71.1.21 \
                --set-code 111111 --restart-ms 300
            ;;
        twin)
            start_sim "$ns_a" a --count 6 --mac-base 024254004A01 --ip-base 10.71.1.21 \
                --restart-ms 300
            start_sim "$ns_b" b --count 1 --mac-base 024254004A02 --ip-base 10.71.1.22 \
                --restart-ms 300
            ;;
        down)
            start_sim "$ns_a" a --count 6 --mac-base 024254004A01 --ip-base 10.71.1.21 \
                --restart-ms 300 --ignore-searches 1000000
            ;;
    esac
}

# Plans and files the rows name.
p="$work/plans"
mkdir -p "$p"
printf 'mac,dest_port\n024254004A01,4001\n024254004A02,4001\n024254004C01,4001\n' >"$p/ports.csv"
printf '[{"mac":"024254004a01","dest_port":4001},{"mac":"024254004A03","rs485":true}]\n' \
    >"$p/ports.json"
printf 'mac,module_ip\n024254004A06,10.71.1.27\n024254004A05,10.71.1.26\n024254004A04,10.71.1.25\n' \
    >"$p/shift.csv"
printf 'mac,module_ip\n024254004A01,10.71.1.22\n024254004A02,10.71.1.21\n' >"$p/ring.csv"
printf 'mac,module_ip,dest_port\n024254004A01,10.71.1.23,\n0242540099FF,,4001\n024254004A04,,4001\n' \
    >"$p/refused.csv"
printf 'mac,ip,dest_port\n024254004A01,10.71.1.99,4001\n' >"$p/ipcol.csv"
printf 'mac,colour\n024254004A01,red\n' >"$p/badcol.csv"
printf 'mac,dest_port\n024254004A01,4001\n02:42:54:00:4a:01,4002\n' >"$p/dupmac.csv"
printf 'mac,dest_port\n024254004A01,70000\n' >"$p/badvalue.csv"
printf 'mac,baud_rate\n024254004A01,12345\n' >"$p/oddbaud.csv"
code12="mac,dest_port"
for i in $(seq 1 12); do code12+=$'\n'"$(printf '024254006A%02X' "$i"),4001"; done
printf '%s\n' "$code12" >"$p/code12.csv"

# name | setup | expected (same, or changes: the ramp changes it) | arguments (words split on
# blanks; @ stands for the plans folder)
rows=(
    "top-level help|none|same|--help"
    "unknown command|none|same|frobnicate"
    "apply help|none|changes|apply --help"
    "apply without a plan|none|same|apply"
    "apply unknown option|none|same|apply @/ports.csv --bogus"
    "apply missing file|none|same|apply @/missing.csv"
    "apply unknown column|none|same|apply @/badcol.csv"
    "apply MAC twice|none|same|apply @/dupmac.csv"
    "apply value out of range|none|same|apply @/badvalue.csv"
    "apply --wait 0|none|same|apply @/ports.csv --wait 0"
    "apply --verify-timeout 500|none|same|apply @/ports.csv --verify-timeout 500"
    "apply --no-verify with a timeout|none|same|apply @/ports.csv --no-verify --verify-timeout 2000"
    "apply --parallel (new option)|none|changes|apply @/ports.csv --parallel 2"
    "apply --parallel 0|none|changes|apply @/ports.csv --parallel 0"
    "apply --parallel 1, one at a time|std|changes|apply @/ports.csv --parallel 1"
    "set without parameters|none|same|set --mac 024254004A01"
    "search bad subnet|none|same|search --filter 10.71.1.0/33"
    "search --json with --format csv|none|same|search --json --format csv"
    "search nothing answers|none|same|search --wait 300"
    "search table|std|same|search --wait 600"
    "search json|std|same|search --wait 600 --format json"
    "search csv long|std|same|search --wait 600 --format csv --long"
    "search quiet expect|std|same|search --expect 8 --quiet"
    "read by MAC|std|same|read --mac 02:42:54:00:4a:01"
    "read by IP json|std|same|read --ip 10.72.1.22 --json"
    "read unknown MAC|std|same|read --mac 0242540099FF --wait 400"
    "set verified|std|same|set --mac 024254004A01 --dest-port 4321"
    "set dry run|std|same|set --mac 024254004A01 --dest-port 4321 --dry-run"
    "set not verified|std|same|set --mac 024254004A01 --dest-port 4321 --no-verify"
    "set onto a taken IP|std|same|set --mac 024254004A01 --module-ip 10.71.1.22"
    "set odd baud|std|same|set --mac 024254004A01 --baud-rate 12345"
    "set verbose|std|same|set --mac 024254004A03 --rs485 on --verbose"
    "reset|std|same|reset --mac 024254004C02"
    "set wrong set code|code|same|set --mac 024254006A01 --dest-port 4001"
    "set twin MAC|twin|same|set --mac 024254004A02 --dest-port 4001"
    "apply good CSV|std|same|apply @/ports.csv"
    "apply good dry run|std|same|apply @/ports.csv --dry-run"
    "apply JSON|std|same|apply @/ports.json"
    "apply JSON verbose dry run|std|same|apply @/ports.json --dry-run --verbose"
    "apply IP moves ordered|std|same|apply @/shift.csv"
    "apply IP moves dry run|std|same|apply @/shift.csv --dry-run"
    "apply ring|std|same|apply @/ring.csv"
    "apply refused rows|std|same|apply @/refused.csv"
    "apply refused rows dry run|std|same|apply @/refused.csv --dry-run"
    "apply ip column edited|std|same|apply @/ipcol.csv"
    "apply odd baud|std|same|apply @/oddbaud.csv"
    "apply odd baud --any-baud dry run|std|same|apply @/oddbaud.csv --any-baud --dry-run"
    "apply --no-verify|std|same|apply @/ports.csv --no-verify"
    "apply twins|twin|same|apply @/ports.csv"
    "apply modules silent|down|same|apply @/ports.csv --wait 400"
    "apply wrong set code dry run|code|same|apply @/code12.csv --dry-run"
    "apply wrong set code|code|changes|apply @/code12.csv"
    "apply wrong set code --keep-going|code|same|apply @/code12.csv --keep-going"
)

normalise() {
    local text
    text=$(sed -E -e "s#$work#WORK#g" \
        -e 's/[0-9]+ (module\(s\)), [0-9]+ repl(y|ies)/\1 N replies/' \
        -e 's/"replies":[0-9]+/"replies":N/; s/"count":[0-9]+/"count":N/g' \
        -e 's/sent [0-9]+ ms ago/sent N ms ago/' "$1")
    sed -n '0,/^--- data stream ---$/p' <<<"$text"
    # Each data-stream entry (a title line and its lines) as one line, then each once.
    sed -n '/^--- data stream ---$/,$p' <<<"$text" | sed 1d |
        awk '/^【/ && entry != "" { print entry; entry = "" } { entry = entry $0 " | " }
             END { if (entry != "") print entry }' | LC_ALL=C sort -u
}

run() {  # run PROGRAM ARGS OUTDIR
    local prog="$1" args="$2" out="$3" code=0
    mkdir -p "$out"
    # shellcheck disable=SC2086
    ip netns exec "$ns_tool" env HOME="$work" "$prog" ${args//@/$p} \
        >"$out/stdout" 2>"$out/stderr" </dev/null || code=$?
    echo "$code" >"$out/code"
    normalise "$out/stdout" >"$out/stdout.n"
    normalise "$out/stderr" >"$out/stderr.n"
}

printf '%-40s %-8s %-6s %s\n' "row" "expected" "codes" "result"
equal=0 differ=0 changed=0 n=0
for row in "${rows[@]}"; do
    IFS='|' read -r name set expect args <<<"$row"
    [[ -z ${COMPARE_ONLY:-} || $name =~ $COMPARE_ONLY ]] || continue
    n=$((n + 1))
    for side in old new; do
        setup "$set"
        prog=$old
        [[ $side == new ]] && prog=$new
        run "$prog" "$args" "$work/r$n/$side"
    done
    o="$work/r$n/old" w="$work/r$n/new"
    codes="$(cat "$o/code")/$(cat "$w/code")"
    if cmp -s "$o/stdout.n" "$w/stdout.n" && cmp -s "$o/stderr.n" "$w/stderr.n" &&
        [[ $(cat "$o/code") == $(cat "$w/code") ]]; then
        result=equal
        equal=$((equal + 1))
    elif [[ $expect == changes ]]; then
        result="differs, as the ramp makes it"
        changed=$((changed + 1))
    else
        result=DIFFERS
        differ=$((differ + 1))
    fi
    printf '%-40s %-8s %-6s %s\n' "$name" "$expect" "$codes" "$result"
    if [[ $result != equal && ( -n ${COMPARE_SHOW:-} || $result == DIFFERS ) ]]; then
        diff -u "$o/stdout.n" "$w/stdout.n" | sed 's/^/    out /' || true
        diff -u "$o/stderr.n" "$w/stderr.n" | sed 's/^/    err /' || true
    fi
done
stop_sims
echo "compare-ctl: $n rows: $equal equal, $changed changed by the ramp, $differ differ"
[[ $differ -eq 0 ]]
