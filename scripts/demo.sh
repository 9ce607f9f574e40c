#!/usr/bin/env bash
# Try brenik-setup without hardware: the window runs inside private network namespaces with
# simulated modules (brenik-sim) on two network segments, and a simulated module on a serial
# line (a pseudo-terminal) that the window's port list offers first.
#
#   the window's host   t0: 10.71.1.1/24 (segment 1)      t1: 10.72.1.1/24 (segment 2)
#   segment 1           host a: modules 10.71.1.100 and 10.71.1.101
#                       host b: module 10.79.0.100, a subnet the tool has no address in
#   segment 2           host c: module 10.72.1.100
#   serial line         one module in configuration mode on a pseudo-terminal
#
# Nothing is sent on the machine's own networks: the searches broadcast only inside the
# namespaces. Settings and language file live in a temporary folder, so the user's own
# settings are untouched. Everything is removed when the window closes.
#
# Needs root (network namespaces) and a display. Run it as yourself: make demo. Started
# without root, the script runs itself again through sudo, keeping the display variables;
# the window and the serial simulator then run as you, the namespaces and LAN simulators as
# root. (Running "sudo make demo" would build as root, leaving root-owned build files.)
#
# Usage: scripts/demo.sh [BUILD_DIR]     (default build/default)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/default}"
setup="$bin/app/brenik-setup"
sim="$bin/sim/brenik-sim"
die() { echo "demo: $*" >&2; exit 1; }

for p in "$setup" "$sim"; do
    [[ -x "$p" ]] || die "$p is not built (make build)"
done
if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null; then
        echo "demo: creating private network namespaces for the simulated modules needs root;" \
             "running this script through sudo" >&2
        exec sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR,LANG,LC_ALL,LC_MESSAGES \
            "$0" "$bin"
    fi
    die "needs root to create private network namespaces for the simulated modules, and sudo
      is not installed. Run it as root: $0 $bin"
fi
command -v ip >/dev/null || die "needs iproute2 (the ip program)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    die "no display: DISPLAY and WAYLAND_DISPLAY are not set (under sudo, keep them:
      sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR $0)"
fi
# The window lives in its own network namespace: an X display reached over TCP (ssh -X,
# localhost:10) is not reachable from there; a local display's socket file is.
if [[ -n "${DISPLAY:-}" ]]; then
    host="${DISPLAY%%:*}"
    if [[ -n "$host" && "$host" != unix && "${DISPLAY:0:1}" != / ]]; then
        die "DISPLAY=$DISPLAY is a network display, which the window's private network cannot
      reach. Use a local display (for example Xvfb :99 and DISPLAY=:99)."
    fi
    num="${DISPLAY#*:}"; num="${num%%.*}"
    if [[ "${DISPLAY:0:1}" != / && ! -S "/tmp/.X11-unix/X$num" ]]; then
        echo "demo: warning: /tmp/.X11-unix/X$num does not exist; a display reachable only" \
             "through an abstract socket cannot be used from a network namespace" >&2
    fi
fi

# Who runs the window: the user who called sudo, else root.
run_as=()
user_uid=0
if [[ -n "${SUDO_UID:-}" && "${SUDO_UID}" != 0 ]]; then
    user_uid="$SUDO_UID"
    command -v setpriv >/dev/null || die "needs setpriv (util-linux) to run the window as $SUDO_USER"
    run_as=(setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups)
    user_home="$(getent passwd "$SUDO_UID" | cut -d: -f6)"
    if [[ -z "${XAUTHORITY:-}" && -n "$user_home" && -f "$user_home/.Xauthority" ]]; then
        export XAUTHORITY="$user_home/.Xauthority"
    fi
    [[ -n "$user_home" ]] && export HOME="$user_home"
fi

tag="brkdemo$$"
ns_sw="${tag}s" ns_tool="${tag}t" ns_a="${tag}a" ns_b="${tag}b" ns_c="${tag}c"
work="$(mktemp -d /tmp/brenik-demo.XXXXXX)"
chmod 755 "$work"
# The window's user owns the folder: its settings and the serial module's state live there.
if [[ "$user_uid" != 0 ]]; then chown "$SUDO_UID:$SUDO_GID" "$work"; fi
pids=()

cleanup() {
    set +e
    trap - INT TERM
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    if [[ -f "$work/sim-a.log" ]]; then
        echo
        echo "What the simulated modules received (last lines of their logs):"
        for f in a b c serial; do
            [[ -s "$work/sim-$f.log" ]] && { echo "  [$f]"; grep -v ' ignored ' "$work/sim-$f.log" | tail -n 4 | sed 's/^/    /'; }
        done
    fi
    for ns in "$ns_tool" "$ns_a" "$ns_b" "$ns_c" "$ns_sw"; do
        ip netns del "$ns" 2>/dev/null
    done
    rm -rf "$work"
    echo "demo: namespaces, simulators and temporary files removed"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# shellcheck source=lib/netlab.sh
source "$root/scripts/lib/netlab.sh"

echo "demo: building the network namespaces"
lab_two_segments "$ns_sw" "$ns_tool" "$ns_a" "$ns_c" "$ns_b"
ip -n "$ns_b" addr add 10.79.0.10/24 dev b0

echo "demo: starting the simulated modules"
start_lan_sim() {
    local host="$1" ns="$2"; shift 2
    ip netns exec "$ns" "$sim" lan --state "$work/$host.json" "$@" 2>"$work/sim-$host.log" &
    pids+=($!)
}
start_lan_sim a "$ns_a" --count 2 --mac-base 02:42:54:00:0A:01 --ip-base 10.71.1.100
start_lan_sim b "$ns_b" --count 1 --mac-base 02:42:54:00:0B:01 --ip-base 10.79.0.100
start_lan_sim c "$ns_c" --count 1 --mac-base 02:42:54:00:0C:01 --ip-base 10.72.1.100
for f in a b c; do
    for _ in $(seq 50); do [[ -s "$work/$f.json" ]] && break; sleep 0.1; done
    [[ -s "$work/$f.json" ]] || { cat "$work/sim-$f.log" >&2; die "simulator $f did not start"; }
done

# The serial module belongs to the window's user, so that the window may open its line. Its
# parameters differ from the factory defaults, so that a read shows in the form.
cat >"$work/serial-params.json" <<'JSON'
{"work_mode":"udp-server","module_ip":"192.168.1.50","gateway":"192.168.1.1",
 "baud_rate":9600,"module_port":4001,"dest_ip":"192.168.1.10","dest_port":5000}
JSON
"${run_as[@]}" "$sim" serial --pty --params "$work/serial-params.json" --state "$work/serial.json" \
    >"$work/serial.path" 2>"$work/sim-serial.log" &
pids+=($!)
for _ in $(seq 50); do [[ -s "$work/serial.path" ]] && break; sleep 0.1; done
pty="$(head -n 1 "$work/serial.path" 2>/dev/null)"
[[ -n "$pty" ]] || { cat "$work/sim-serial.log" >&2; die "the serial simulator did not start"; }

# The demo's own files folder: the port list offers the simulated line first.
files="$work/files"
mkdir -p "$files"
printf '[System]\r\nLocalCom=%s\r\n' "$pty" >"$files/QeltCfg.ini"
if [[ "$user_uid" != 0 ]]; then chown -R "$SUDO_UID:$SUDO_GID" "$work"; fi

cat <<EOF

  brenik-setup demo
  -----------------
  Network (private): the window has 10.71.1.1 (segment 1) and 10.72.1.1 (segment 2).
    segment 1: modules 10.71.1.100 (MAC 024254000A01), 10.71.1.101 (024254000A02),
               10.79.0.100 (024254000B01, a subnet the window has no address in)
    segment 2: module 10.72.1.100 (024254000C01)
  Serial: a module in configuration mode on $pty (first in the port list),
          module IP 192.168.1.50, 9600 baud, UDP Server

  Try: "Search in LAN" -> four modules; click a row -> its parameters; change a value and
  "Set selected item via Net"; right-click a row -> factory reset; "Read via COM" and
  "Setup via COM" for the serial module; menu Search > Refresh Local IP.
  The simulated line is offered only until the port list is opened: the list then shows
  this machine's own serial ports (start the demo again to get the simulated line back).
  Close the window to end the demo.

EOF

echo "demo: starting brenik-setup (files in $files)"
status=0
# ip netns exec and setpriv keep the environment: DISPLAY, XAUTHORITY, WAYLAND_DISPLAY and
# XDG_RUNTIME_DIR reach the window as they are.
ip netns exec "$ns_tool" "${run_as[@]}" "$setup" --files-folder "$files" || status=$?
[[ $status -eq 0 ]] || echo "demo: brenik-setup ended with status $status" >&2
exit "$status"
