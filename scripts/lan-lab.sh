#!/usr/bin/env bash
# LAN demonstration in private network namespaces (needs root and iproute2):
#   tool host   t0: 10.71.1.1/24 and 10.71.2.1/24 (two addresses), t1: 10.72.1.1/24
#   host A      on switch br0, 10.71.1.10/24, two simulated modules 10.71.1.100-101
#   host C      on switch br1, 10.72.1.10/24, one simulated module 10.72.1.100
# Runs brenikctl search (three modules heard across the tool's addresses), set --verify on
# one module (the simulator's state file shows the change) and reset (back to the defaults).
# Everything is removed at the end, also on failure. Nothing is sent outside the namespaces.
#
# Usage: scripts/lan-lab.sh [BUILD_DIR]     (default build/default)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/default}"
ctl="$bin/cli/brenikctl"
sim="$bin/sim/brenik-sim"
for p in "$ctl" "$sim"; do
    [[ -x "$p" ]] || { echo "lan-lab: $p not built (cmake --build $bin)" >&2; exit 1; }
done
[[ $(id -u) -eq 0 ]] || { echo "lan-lab: needs root (network namespaces)" >&2; exit 1; }
command -v ip >/dev/null || { echo "lan-lab: needs iproute2 (ip)" >&2; exit 1; }

tag="brkdemo$$"
ns_sw="${tag}s" ns_tool="${tag}t" ns_a="${tag}a" ns_c="${tag}c"
work="$(mktemp -d)"
pids=()

cleanup() {
    set +e
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    for ns in "$ns_tool" "$ns_a" "$ns_c" "$ns_sw"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=lib/netlab.sh
source "$root/scripts/lib/netlab.sh"

lab_two_segments "$ns_sw" "$ns_tool" "$ns_a" "$ns_c"
ip -n "$ns_tool" addr add 10.71.2.1/24 dev t0

ip netns exec "$ns_a" "$sim" lan --count 2 --mac-base 02:42:54:00:0A:01 --ip-base 10.71.1.100 \
    --state "$work/a.json" 2>"$work/sim-a.log" &
pids+=($!)
ip netns exec "$ns_c" "$sim" lan --count 1 --mac-base 02:42:54:00:0C:01 --ip-base 10.72.1.100 \
    --state "$work/c.json" 2>"$work/sim-c.log" &
pids+=($!)
for f in a c; do
    for _ in $(seq 50); do [[ -s "$work/$f.json" ]] && break; sleep 0.1; done
    [[ -s "$work/$f.json" ]] || { echo "lan-lab: simulator $f did not start" >&2; cat "$work/sim-$f.log" >&2; exit 1; }
done

fail() { echo "lan-lab: FAILED: $*" >&2; exit 1; }
ctl_tool() { in_ns "$ns_tool" "$ctl" "$@"; }

echo "== brenikctl search"
ctl_tool search --wait 800 | tee "$work/search.txt"
ctl_tool search --wait 800 --json >"$work/search.json"
for mac in 024254000A01 024254000A02 024254000C01; do
    grep -q "\"mac\":\"$mac\"" "$work/search.json" || fail "module $mac not found"
done
heard=$(grep -o '"local_ip":"[0-9.]*"' "$work/search.json" | sort -u | wc -l)
[[ $heard -ge 2 ]] || fail "modules heard on $heard tool address(es), expected at least 2"
echo "-> 3 modules, heard on $heard tool-side addresses"

echo; echo "== brenikctl set --mac 024254000A02 --dest-port 4321 --baud-rate 9600 --verify"
ctl_tool set --mac 024254000A02 --dest-port 4321 --baud-rate 9600 --verify
grep -q '"mac":"024254000A02".*"baud_rate":9600,.*"dest_port":4321' "$work/a.json" \
    || fail "the simulator's state does not show the new parameters"
grep -q '"mac":"024254000A01".*"dest_port":8234' "$work/a.json" \
    || fail "the other module changed too"
echo "-> simulator state: $(grep 024254000A02 "$work/a.json" | grep -o '"baud_rate":[0-9]*\|"dest_port":[0-9]*' | tr '\n' ' ')"

echo; echo "== brenikctl reset --mac 024254000A02 --verify"
ctl_tool reset --mac 024254000A02 --verify
grep -q '"mac":"024254000A02".*"module_ip":"192.168.0.7".*"baud_rate":115200,.*"dest_port":8234' \
    "$work/a.json" || fail "the module is not back to the factory defaults"
echo "-> simulator state: factory defaults"

echo; echo "== brenikctl read --mac 024254000A02"
ctl_tool read --mac 024254000A02

echo; echo "lan-lab: all checks passed"
