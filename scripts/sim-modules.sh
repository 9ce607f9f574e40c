#!/usr/bin/env bash
# Simulated modules for trying brenikctl in a private network namespace, as the README does.
#
#   sudo unshare --net bash                      # a shell in a namespace of its own
#   scripts/sim-modules.sh start --count 4 --ip-base 10.71.1.21
#   brenikctl search ...
#   scripts/sim-modules.sh stop
#
# `start` makes a second namespace for the modules, links it to this one by a virtual cable
# (here lab0 10.71.1.1/24, there lab1 10.71.1.10/24; needs root) and runs `brenik-sim lan` there with the
# options given (the module IPs belong in 10.71.1.0/24). It refuses to run in a namespace that
# has any interface other than loopback, so it never touches a real network. `stop` ends the
# simulator and removes its namespace; the cable goes with it.
#
# Usage: scripts/sim-modules.sh start [brenik-sim lan options] | stop
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sim="$(command -v brenik-sim || echo "$root/build/default/sim/brenik-sim")"
run="${TMPDIR:-/tmp}/brenik-sim-modules.$(stat -L -c %i /proc/self/ns/net)"

case "${1:-}" in
start)
    shift
    [[ -x "$sim" ]] || { echo "sim-modules: brenik-sim not built" >&2; exit 1; }
    others=$(ip -o link show | awk -F': ' '{print $2}' | grep -v '^lo$' || true)
    if [[ -n "$others" ]]; then
        echo "sim-modules: this network namespace has interfaces besides loopback ($others);" \
             "run it in a private one (sudo unshare --net bash)" >&2
        exit 1
    fi
    mkdir -p "$run"
    ip link set lo up
    # The modules' namespace, named so that the simulator knows it for a private one.
    ns="brenik-modules-$$"
    ip netns add "$ns"
    echo "$ns" >"$run/ns"
    there=(ip netns exec "$ns")
    ip link add lab0 type veth peer name lab1 netns "$ns"
    ip addr add 10.71.1.1/24 dev lab0
    ip link set lab0 up
    "${there[@]}" ip link set lo up
    # ARP only for the namespace's own address, not for module addresses made local there.
    # (Written under /proc/sys, which shows the namespace of the writer: no sysctl program needed.)
    "${there[@]}" sh -c 'for c in all default; do echo 1 >"/proc/sys/net/ipv4/conf/$c/arp_ignore"; done'
    "${there[@]}" ip addr add 10.71.1.10/24 dev lab1
    "${there[@]}" ip link set lab1 up
    rm -f "$run/state.json"
    "${there[@]}" "$sim" lan --state "$run/state.json" "$@" 2>"$run/sim.log" &
    echo $! >"$run/sim"
    for _ in $(seq 50); do [[ -s "$run/state.json" ]] && break; sleep 0.1; done
    [[ -s "$run/state.json" ]] || { cat "$run/sim.log" >&2; echo "sim-modules: the simulator did not start" >&2; exit 1; }
    ;;
stop)
    if [[ -f "$run/sim" ]]; then
        pid="$(cat "$run/sim")"
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    [[ -f "$run/ns" ]] && ip netns del "$(cat "$run/ns")" 2>/dev/null || true
    rm -rf "$run"
    ;;
*)
    echo "usage: scripts/sim-modules.sh start [brenik-sim lan options] | stop" >&2
    exit 2
    ;;
esac
