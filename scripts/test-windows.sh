#!/usr/bin/env bash
# brenikctl.exe under Wine against brenik-sim (built for Linux): the flows a user runs.
#   test-windows.sh serial CTL_EXE SIM PREFIX   list, read, set, a silent module, a hang-up, on a
#                                               COM port pointed at a pseudo-terminal
#   test-windows.sh lan CTL_EXE SIM PREFIX [HOLDER]
#                                               search on two segments, read, set verified,
#                                               reset, inside private network namespaces; with
#                                               HOLDER (tests/win32/file_holder.cpp), a set
#                                               refused while the settings file is held
#   test-windows.sh paths CTL_EXE PREFIX        run from a folder named 工具 under code page 1252
#   test-windows.sh console CTL_EXE CTRL_EXE SIM PREFIX
#                                               brenikctl.exe on a terminal (a console under
#                                               Wine) as well as through pipes, and Ctrl-C and
#                                               Ctrl-Break (CTRL_EXE, tests/win32/console_ctrl.cpp)
#                                               during serial and LAN commands
#   test-windows.sh installer SETUP_EXE STAGE GUARD_HOLDER RECORDER
#                                               the installer, silent, in a prefix of its own
#   test-windows.sh window DRIVER SETUP_EXE SIM CTL
#                                               brenik-setup.exe driven by window messages
#                                               (DRIVER, tests/winui/window_driver.cpp) under
#                                               Xvfb: the LAN on two segments, a serial module,
#                                               the guard, five starts at once, the files
#                                               beside the program, Esc,
#                                               the closes from outside (WM_CLOSE, taskkill,
#                                               the session's end), the layout at 96, 120 and
#                                               144 DPI after each language switch too
#   test-windows.sh shots DRIVER SETUP_EXE FOLDER  pictures of the windows and a message box in
#                                               both languages at 96, 120 and 144 DPI (BMP
#                                               and PNG)
#   test-windows.sh floods DRIVER SETUP_EXE REPLY_FLOOD [N]
#                                               brenik-setup.exe under Xvfb while a host on its
#                                               segment (REPLY_FLOOD, bench/reply_flood.cpp)
#                                               sends a burst of N search replies (default 3000),
#                                               then floods it during a serial read on a silent
#                                               port; the driver's figures are printed
# PREFIX is the Wine prefix of the build (made by scripts/wine-run.sh); the LAN flows run in a
# copy of it whose Wine server starts inside the tool's namespace, so every socket of the
# Windows program lives there. Nothing is sent outside the namespaces made here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="$1"
shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
work="$(mktemp -d)"
pids=()
namespaces=()
prefixes=()
cleanup() {
    set +e
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    for p in "${prefixes[@]}"; do WINEPREFIX="$p" wineserver -k 2>/dev/null; done
    for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() { echo "test-windows $mode: FAILED: $*" >&2; exit 1; }
# expect RC COMMAND...: runs it, output in $work/out and $work/err, and checks its exit code.
expect() {
    local want="$1" rc=0
    shift
    "$@" >"$work/out" 2>"$work/err" </dev/null || rc=$?
    [[ $rc -eq $want ]] || { cat "$work/out" "$work/err" >&2; fail "exit $rc, expected $want: ${*: -6}"; }
}
source "$root/scripts/lib/wine_window.sh"
# serial_sim [SIM_OPTION...]: a simulated module ($sim) whose pseudo-terminal becomes the COM
# port $port of $WINEPREFIX (its link kept in the array links).
serial_sim() {
    "$sim" serial --pty --state "$work/state.json" "$@" >"$work/pty" 2>>"$work/sim.log" &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$work/pty" ]] && break; sleep 0.1; done
    [[ -s "$work/pty" ]] || { cat "$work/sim.log" >&2; fail "the simulator did not start"; }
    port="COM$((40 + RANDOM % 50))"
    ln -sfn "$(head -n 1 "$work/pty")" "$WINEPREFIX/dosdevices/${port,,}"
    links+=("$WINEPREFIX/dosdevices/${port,,}")
}
# tool_prefix: a prefix of the tool's namespace, made and served inside it, with no COM port
# leading to a device of the machine.
tool_prefix() {
    export WINEPREFIX="$work/prefix"
    prefixes+=("$WINEPREFIX")
    in_ns "$ns_tool" wineboot -i </dev/null >/dev/null 2>&1
    wine_ports_block "$WINEPREFIX"
    in_ns "$ns_tool" bash -c "$(declare -f start_wine); start_wine"
}
# two_segments TAG [SIM_OPTION...]: private namespaces TAGt (the tool, 10.71.1.1 on segment 0
# and 10.72.1.1 on segment 1), TAGa (two modules from 10.71.1.100, state $work/a.json) and TAGc
# (one module at 10.72.1.100, state $work/c.json), joined by TAGs; $sim, the simulator.
two_segments() {
    local tag="$1" f
    shift
    source "$root/scripts/lib/netlab.sh"
    ns_sw="${tag}s" ns_tool="${tag}t" ns_a="${tag}a" ns_c="${tag}c"
    namespaces=("$ns_tool" "$ns_a" "$ns_c" "$ns_sw")
    # One address per interface: Wine ties a socket bound to an address to its interface.
    lab_two_segments "$ns_sw" "$ns_tool" "$ns_a" "$ns_c"
    ip netns exec "$ns_a" "$sim" lan --count 2 --mac-base 02:42:54:00:0A:01 --ip-base 10.71.1.100 \
        "$@" --state "$work/a.json" 2>"$work/sim-a.log" &
    pids+=($!)
    ip netns exec "$ns_c" "$sim" lan --count 1 --mac-base 02:42:54:00:0C:01 --ip-base 10.72.1.100 \
        "$@" --state "$work/c.json" 2>"$work/sim-c.log" &
    pids+=($!)
    for f in a c; do
        for _ in $(seq 50); do [[ -s "$work/$f.json" ]] && break; sleep 0.1; done
        [[ -s "$work/$f.json" ]] || fail "simulator $f did not start"
    done
}

case "$mode" in
serial)
    ctl="$1" sim="$2"
    export WINEPREFIX="$(realpath "$3")"
    "$root/scripts/wine-run.sh" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
    links=()
    trap 'rm -f "${links[@]}"; cleanup' EXIT
    stop_sim() { kill -TERM "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; rm -f "$work/pty"; }

    # The list is the registry's device map, as Wine fills it.
    expect 0 wine "$ctl" serial list
    want="$(wine reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' </dev/null 2>/dev/null |
            grep -o 'COM[0-9][0-9]*' | head -n 1 || true)"
    [[ -z "$want" ]] || grep -qx "$want" "$work/out" || fail "serial list lacks $want"

    serial_sim
    expect 0 wine "$ctl" serial read --port "$port"
    grep -q '^Dest port: *8234$' "$work/out" || fail "read: no default parameters"
    expect 0 wine "$ctl" serial set --port "$port" --dest-port 4321 --rs422 on
    grep -q 'verified' "$work/out" || fail "set: not verified"
    grep -q '"dest_port":4321' "$work/state.json" || fail "set: the module did not take it"
    expect 0 wine "$ctl" serial read --port "\\\\.\\$port" --json
    grep -q '"dest_port":4321' "$work/out" || fail "read --json through \\\\.\\$port"
    expect 0 wine "$ctl" serial read --port "\\\\?\\$port" --json
    grep -q '"port":"\\\\\\\\?\\\\'"$port"'"' "$work/out" || fail "read through \\\\?\\$port: $(cat "$work/out")"
    # Names that are no file and no serial port: refused as what they are, nothing opened.
    for name in NUL CON AUX COM1 PRN LPT1 'CONIN$' 'C:\x\nul.txt'; do
        expect 2 wine "$ctl" lang-file "$name"
        grep -q "reserved device name" "$work/err" || fail "lang-file $name: $(cat "$work/err")"
        expect 2 wine "$ctl" serial set --port "$port" --params "$name"
        grep -q "reserved device name" "$work/err" || fail "--params $name: $(cat "$work/err")"
    done
    for name in CON NUL LPT1 'CONIN$' 'C:\windows'; do
        expect 1 wine "$ctl" serial read --port "$name"
        grep -q "not a serial device" "$work/err" || fail "--port $name: $(cat "$work/err")"
    done
    stop_sim

    # The registry's port names as they may be: a repeated name, a name of 300 characters,
    # one holding a line break (a .reg file can hold it).
    long="$(printf 'P%.0s' $(seq 300))"
    odd='"\\Device\\BrenikOdd"=hex(1):43,4f,4d,0a,58,00'
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n%s\r\n' \
        "$odd" >"$work/odd.reg"
    wine regedit /s "Z:$work/odd.reg" </dev/null >/dev/null 2>&1
    for v in BrenikTwice1 BrenikTwice2; do
        wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "$v" /d COM77 /f </dev/null >/dev/null 2>&1
    done
    wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v BrenikLong /d "$long" /f </dev/null >/dev/null 2>&1
    expect 0 wine "$ctl" serial list
    for v in BrenikTwice1 BrenikTwice2 BrenikLong '\Device\BrenikOdd'; do
        wine reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "$v" /f </dev/null >/dev/null 2>&1 || true
    done
    [[ $(grep -cx COM77 "$work/out") -eq 1 ]] || fail "serial list: COM77 not once: $(cat "$work/out")"
    grep -qx "$long" "$work/out" || fail "serial list: the name of 300 characters is missing"
    ! grep -qx "X" "$work/out" || fail "serial list: a name with a line break became two ports"
    grep -qF 'control character: "COM\nX"' "$work/err" || fail "serial list: $(cat "$work/err")"

    # A reply in two halves 250 ms apart (a busy PC, a USB adapter): taken when the pieces
    # together are one valid reply, for a read and for the set's read back; --verbose names the
    # pieces unless a busy machine joined them first.
    serial_sim --split-gap 250
    expect 0 wine "$ctl" serial read --port "$port" --verbose
    grep -q '^Dest port: ' "$work/out" || fail "reply in pieces: $(cat "$work/out" "$work/err")"
    ! grep -q 'came in' "$work/err" || grep -q 'the reply came in 2 pieces (16 + 16 bytes)' "$work/err" ||
        fail "reply in pieces: $(cat "$work/err")"
    expect 0 wine "$ctl" serial set --port "$port" --dest-port 4322
    grep -q 'verified' "$work/out" || fail "set with replies in pieces: $(cat "$work/out" "$work/err")"
    grep -q '"dest_port":4322' "$work/state.json" || fail "set with replies in pieces: not taken"
    stop_sim

    serial_sim --silent
    expect 1 wine "$ctl" serial read --port "$port" --timeout 400
    grep -q 'no answer' "$work/err" || fail "silent module: $(cat "$work/err")"
    stop_sim

    # The other end goes away while the command waits for the answer.
    serial_sim --late 3000
    ( sleep 1; kill -KILL "${pids[-1]}" ) &
    expect 1 wine "$ctl" serial read --port "$port" --timeout 5000
    echo "hang-up: $(cat "$work/err")"
    ;;
lan)
    ctl="$1" sim="$2"
    [[ $(id -u) -eq 0 ]] || { echo "test-windows lan: skipped, needs root"; exit 0; }
    two_segments "brkw$$"
    tool_prefix
    ctl_tool() { in_ns "$ns_tool" wine "$ctl" "$@"; }

    expect 0 ctl_tool search --wait 1500 --json
    for mac in 024254000A01 024254000A02 024254000C01; do
        grep -q "\"mac\":\"$mac\"" "$work/out" || { cat "$work/out" >&2; fail "module $mac not found"; }
    done
    heard=$(grep -o '"local_ip":"[0-9.]*"' "$work/out" | sort -u | wc -l)
    [[ $heard -eq 2 ]] || fail "modules heard on $heard tool address(es), expected 2"
    expect 0 ctl_tool read --mac 024254000C01
    grep -q '^Dest port: *8234$' "$work/out" || fail "read: no default parameters"
    # Input files as Windows PowerShell 5 writes them: UTF-16 with a byte-order mark, CR LF.
    printf '{"dest_port": 4321,\r\n "baud_rate": 9600}\r\n' | iconv -f UTF-8 -t UTF-16 >"$work/params.json"
    printf '482913\r\n' | iconv -f UTF-8 -t UTF-16 >"$work/code.txt"
    expect 0 ctl_tool set --mac 024254000A02 --params "Z:$work/params.json" \
        --set-code-file "Z:$work/code.txt" --verify
    grep -q '"mac":"024254000A02".*"baud_rate":9600,.*"dest_port":4321' "$work/a.json" \
        || fail "set: the simulator's state does not show the new parameters"
    grep -q '"mac":"024254000A01".*"dest_port":8234' "$work/a.json" || fail "set: another module changed"
    expect 0 ctl_tool reset --mac 024254000A02 --verify
    grep -q '"mac":"024254000A02".*"baud_rate":115200,.*"dest_port":8234' "$work/a.json" \
        || fail "reset: not back to the factory defaults"
    # Device names given as the settings file: refused as what they are, before any search.
    for name in CON NUL 'CONIN$' 'C:\x\lpt1.ini'; do
        expect 2 ctl_tool reset --mac 024254000A02 --settings "$name"
        grep -q "reserved device name" "$work/err" || fail "--settings $name: $(cat "$work/err")"
    done

    # A plan on both segments, saved as PowerShell 5 saves it: a dry run, then the real run.
    printf '%s\r\n' "mac,dest_port,module_ip" "02:42:54:00:0a:01,4100," \
        "02:42:54:00:0a:02,8234," "02:42:54:00:0c:01,4200,10.72.1.42" |
        iconv -f UTF-8 -t UTF-16 >"$work/plan.csv"
    expect 0 ctl_tool apply "Z:$work/plan.csv" --dry-run --set-code-file "Z:$work/code.txt"
    grep -q '^Module 024254000A01 (10.71.1.100): would change' "$work/out" &&
        grep -q 'dest_port: 8234 -> 4100' "$work/out" &&
        grep -q '2 to change, 1 with nothing to change, 0 failed\.' "$work/out" ||
        { cat "$work/out" >&2; fail "apply --dry-run: not the verdicts expected"; }
    grep -q '"dest_port":4100' "$work/a.json" && fail "apply --dry-run sent a set"
    expect 0 ctl_tool apply "Z:$work/plan.csv" --set-code-file "Z:$work/code.txt"
    grep -q '2 done, 1 with nothing to change, 0 failed\.' "$work/out" ||
        { cat "$work/out" >&2; fail "apply: not the verdicts expected"; }
    grep -q '^Module 024254000C01 (10.72.1.100): done' "$work/err" || fail "apply: no result line on stderr"
    grep -q '"mac":"024254000A01".*"dest_port":4100' "$work/a.json" || fail "apply: A01 not set"
    grep -q '"mac":"024254000C01".*"dest_port":4200' "$work/c.json" &&
        grep -q '"mac":"024254000C01".*"module_ip":"10.72.1.42"' "$work/c.json" ||
        fail "apply: C01 not set: $(cat "$work/c.json")"

    # An IP held behind the other card is no conflict (the modules never meet); one held behind
    # the same card is, naming the card.
    expect 0 ctl_tool set --mac 024254000C01 --module-ip 10.71.1.100 --set-code-file "Z:$work/code.txt"
    grep -q '"mac":"024254000C01".*"module_ip":"10.71.1.100"' "$work/c.json" ||
        fail "set onto an IP behind the other card: $(cat "$work/out" "$work/err")"
    expect 1 ctl_tool set --mac 024254000A02 --module-ip 10.71.1.100 --set-code-file "Z:$work/code.txt"
    grep -q 'already used by module 024254000A01, heard in this search on the same local network (through 10.71.1.1)' \
        "$work/err" || fail "set onto an IP behind the same card: $(cat "$work/err")"

    # A new module IP that a plain host of the segment holds (it answers ARP and echo).
    ns_h="${ns_sw%s}h"
    namespaces+=("$ns_h")
    lab_namespaces "$ns_h"
    lab_wire "$ns_sw" "$ns_h" h0 ph0 br0
    ip -n "$ns_h" link set h0 address 52:54:00:12:34:56
    ip -n "$ns_h" addr add 10.71.1.77/24 dev h0
    # Refused before anything is sent, by set and by a plan row (Wine's SendARP is a stub, so
    # the echo answers and no MAC is known there); a free IP goes ahead; the override writes.
    expect 1 ctl_tool set --mac 024254000A01 --module-ip 10.71.1.77 --set-code-file "Z:$work/code.txt"
    grep -q '10\.71\.1\.77 is in use by another host\( (MAC 52:54:00:12:34:56)\)\?; nothing sent' "$work/err" ||
        fail "set onto an IP a host holds: $(cat "$work/out" "$work/err")"
    printf '%s\r\n' "mac,module_ip" "02:42:54:00:0a:01,10.71.1.77" "02:42:54:00:0a:02,10.71.1.78" \
        >"$work/held.csv"
    expect 1 ctl_tool apply "Z:$work/held.csv" --set-code-file "Z:$work/code.txt" --verbose
    grep -q '^Module 024254000A01 (10.71.1.100): FAILED: 10\.71\.1\.77 is in use by another host' "$work/out" &&
        grep -q '^Module 024254000A02 ([0-9.]*): done' "$work/out" &&
        grep -q '10.71.1.78: no host answered within 300 ms (probed through 10.71.1.1)' "$work/err" ||
        fail "apply onto an IP a host holds: $(cat "$work/out" "$work/err")"
    grep -q '"mac":"024254000A01".*"module_ip":"10.71.1.100"' "$work/a.json" || fail "a set went out to 10.71.1.77"
    expect 0 ctl_tool set --mac 024254000A01 --module-ip 10.71.1.77 --allow-ip-in-use \
        --set-code-file "Z:$work/code.txt"
    grep -q '"mac":"024254000A01".*"module_ip":"10.71.1.77"' "$work/a.json" || fail "--allow-ip-in-use: not written"

    # The window's settings file beside the program, held by another program without sharing:
    # no set goes out with the factory code in its place (exit 1, the file and the reason);
    # --set-code still sets. Then a file saved as UTF-16 is read (its code of five digits is
    # refused as such).
    holder="${4:-}"
    if [[ -n "$holder" ]]; then
        mkdir -p "$WINEPREFIX/drive_c/ctl"
        cp "$ctl" "$WINEPREFIX/drive_c/ctl/brenikctl.exe"
        printf '[System]\r\nSetCode=999999\r\n' >"$WINEPREFIX/drive_c/ctl/QeltCfg.ini"
        in_ns "$ns_tool" wine "$holder" 'C:\ctl\QeltCfg.ini' "Z:$work/held" "Z:$work/release" \
            </dev/null >/dev/null 2>&1 &
        pids+=($!)
        for _ in $(seq 100); do [[ -e "$work/held" ]] && break; sleep 0.1; done
        [[ -e "$work/held" ]] || fail "the file holder did not start"
        ctl_copy() { in_ns "$ns_tool" wine 'C:\ctl\brenikctl.exe' "$@"; }
        cp "$work/a.json" "$work/a.before"
        expect 1 ctl_copy set --mac 024254000A02 --dest-port 4444
        grep -q 'QeltCfg.ini: ' "$work/err" || fail "held settings file: $(cat "$work/err")"
        cmp -s "$work/a.json" "$work/a.before" || fail "held settings file: a set went out"
        expect 0 ctl_copy set --mac 024254000A02 --dest-port 4444 --set-code 482913
        grep -q '"mac":"024254000A02".*"dest_port":4444' "$work/a.json" || fail "--set-code over a held file"
        touch "$work/release"
        wait "${pids[-1]}" || true
        printf '[System]\r\nSetCode=12345\r\n' | iconv -f UTF-8 -t UTF-16 >"$WINEPREFIX/drive_c/ctl/QeltCfg.ini"
        expect 1 ctl_copy set --mac 024254000A02 --dest-port 4445
        grep -q 'SetCode is not a set code.*"12345"' "$work/err" || fail "UTF-16 settings: $(cat "$work/err")"
    fi
    ;;
console)
    ctl="$1" ctrl="$2" sim="$3"
    export WINEPREFIX="$(realpath "$4")"
    "$root/scripts/wine-run.sh" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
    # on_terminal RC COMMAND: runs it on a pseudo-terminal of its own (Wine gives the program a
    # console there); what the terminal showed in $work/out, without the terminal's controls.
    on_terminal() {
        local want="$1" rc=0
        shift
        LC_ALL=C.UTF-8 script -eqc "$(printf '%q ' "$@")" /dev/null </dev/null >"$work/tty" 2>&1 || rc=$?
        sed -e 's/\x1b\[[0-9;?]*[a-zA-Z]//g' -e 's/\r//g' "$work/tty" | tr -d '\n' >"$work/out"
        [[ $rc -eq $want ]] || { cat "$work/tty" >&2; fail "exit $rc, expected $want: $*"; }
    }
    shows() { grep -qF -- "$1" "$work/out" || { cat "$work/tty" >&2; fail "the terminal lacks '$1'"; }; }
    on_terminal 0 wine "$ctl" --version
    shows "brenikctl 5."
    on_terminal 2 wine "$ctl" frobnicate
    shows "unknown command 'frobnicate'"
    shows "Usage: brenikctl COMMAND"
    # Chinese on the console (the terminal's UTF-8), from an error that names the port.
    on_terminal 1 wine "$ctl" serial read --port 模块
    shows "模块"
    on_terminal 2 wine "$ctl" lang-file NUL
    shows "reserved device name"
    # The same program through pipes.
    expect 0 wine "$ctl" --version
    grep -q '^brenikctl 5\.' "$work/out" || fail "--version through a pipe: $(cat "$work/out")"
    expect 2 wine "$ctl" frobnicate
    grep -q "unknown command 'frobnicate'" "$work/err" || fail "error through a pipe"
    expect 0 wine "$ctl" serial --help
    [[ $(grep -c "Every value is checked before the port is opened" "$work/out") -eq 1 ]] ||
        fail "serial --help: the check before opening not said once"

    # Ctrl-C and Ctrl-Break: exit 130, and what was sent.
    links=()
    trap 'rm -f "${links[@]}"; cleanup' EXIT
    start_serial_sim() { : >"$work/sim.log"; serial_sim "$@"; }
    stop_serial_sim() { kill -TERM "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; rm -f "$work/pty"; }
    # The set frame has reached the module; its "K" is 2 s away.
    start_serial_sim --late 2000
    on_terminal 130 wine "$ctrl" c "Z:$work/sim.log" "received set frame" \
        "$ctl" serial set --port "$port" --dest-port 4111 --timeout 9000
    shows "interrupted (Ctrl-C): the set frame was being sent on"
    stop_serial_sim
    # (Wine 8 sends no Ctrl-Break to a process group: GenerateConsoleCtrlEvent fails with 6.)
    start_serial_sim --late 3000
    on_terminal 130 wine "$ctrl" c "Z:$work/sim.log" "received read request" \
        "$ctl" serial read --port "$port" --timeout 9000
    shows "interrupted (Ctrl-C): no set was sent"
    stop_serial_sim

    [[ $(id -u) -eq 0 ]] || { echo "test-windows console: LAN interrupts skipped, needs root"; exit 0; }
    two_segments "brkk$$"
    tool_prefix
    # The UDP port held by another program: the message names what may hold it on Windows.
    ip netns exec "$ns_tool" python3 -c 'import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("10.71.1.1", 1500))
print("bound", flush=True)
time.sleep(120)' >"$work/holder" &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$work/holder" ]] && break; sleep 0.1; done
    expect 1 in_ns "$ns_tool" wine "$ctl" search --wait 300
    grep -q "UDP port 1500 is already in use" "$work/err" || fail "port in use: $(cat "$work/err")"
    grep -q "Brenik-Tavrix-Setup window" "$work/err" || fail "port in use: $(cat "$work/err")"
    ! grep -q "namespace\|brenik-sim" "$work/err" || fail "port in use speaks of Linux: $(cat "$work/err")"
    kill "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null || true
    unset 'pids[-1]'
    # A wrong set code: the module ignores the set, the command verifies for 20 s.
    on_terminal 130 ip netns exec "$ns_tool" wine "$ctrl" c "Z:$work/sim-a.log" "wrong set code" \
        "$ctl" set --mac 024254000A01 --dest-port 4222 --set-code 111111 --verify-timeout 20000
    shows "interrupted (Ctrl-C): the set was sent to module 024254000A01 through 10.71.1.1"
    # apply watches for the interrupt itself and names the modules in progress.
    : >"$work/sim-a.log"
    printf 'mac,dest_port\n024254000A02,4333\n' >"$work/plan.csv"
    on_terminal 130 ip netns exec "$ns_tool" wine "$ctrl" c "Z:$work/sim-a.log" "wrong set code" \
        "$ctl" apply "Z:$work/plan.csv" --set-code 111111 --verify-timeout 20000
    shows "Interrupted (Ctrl-C)"
    shows "024254000A02"
    : >"$work/sim-a.log"
    on_terminal 130 ip netns exec "$ns_tool" wine "$ctrl" c "Z:$work/sim-a.log" "answered the search" \
        "$ctl" search --wait 20000
    shows "interrupted (Ctrl-C): no set was sent"
    # A plan carried out on the console: its result line shown once, the summary, exit 0.
    printf 'mac,dest_port\n024254000A01,4335\n' >"$work/plan2.csv"
    on_terminal 0 ip netns exec "$ns_tool" wine "$ctl" apply "Z:$work/plan2.csv"
    shows "1 done, 0 with nothing to change, 0 failed."
    [[ $(grep -o "024254000A01 (10.71.1.100): done" "$work/out" | wc -l) -eq 1 ]] ||
        { cat "$work/tty" >&2; fail "apply on the console: the result line not shown once"; }
    # Its output on the console and its errors in a file: the file takes no result line.
    printf 'mac,dest_port\n024254000A01,4336\n' >"$work/plan3.csv"
    on_terminal 0 ip netns exec "$ns_tool" bash -c 'wine "$0" apply "$1" 2>"$2"' \
        "$ctl" "Z:$work/plan3.csv" "$work/apply-err"
    shows "1 done, 0 with nothing to change, 0 failed."
    ! grep -q "024254000A01 (10.71.1.100): done" "$work/apply-err" ||
        fail "apply with its output on the console put the result line in the error file too"
    echo "console output and interrupts as expected"
    ;;
paths)
    ctl="$1"
    export WINEPREFIX="$(realpath "$2")"
    "$root/scripts/wine-run.sh" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
    # A folder named 工具 (tools) on drive C:, the program copied there, its ANSI code page 1252.
    dir="$WINEPREFIX/drive_c/users/Public/工具-$$"
    mkdir -p "$dir"
    trap 'rm -rf "$dir"; cleanup' EXIT
    cp "$ctl" "$dir/brenikctl.exe"
    export LC_ALL=C.UTF-8
    # (read again while another test of the prefix may still be bringing it up)
    for _ in 1 2 3 4 5; do
        acp=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP </dev/null 2>/dev/null |
              tr -d '\r' | awk '/ACP/ {print $3}')
        [[ -n "$acp" ]] && break
        sleep 1
    done
    [[ "$acp" == 1252 ]] || fail "the prefix's ANSI code page is '$acp', not 1252"
    expect 0 wine "C:\\users\\Public\\工具-$$\\brenikctl.exe" --version
    grep -qx 'brenikctl 5.0.3.8' "$work/out" || fail "--version from 工具"
    expect 0 wine "C:\\users\\Public\\工具-$$\\brenikctl.exe" lang-file "C:\\users\\Public\\工具-$$\\"
    [[ -s "$dir/QeltLang.txt" ]] || fail "lang-file did not write into 工具"
    grep -q '工具' "$work/out" || fail "the path printed is not UTF-8: $(cat "$work/out")"
    ;;
outputs)
    # Every frame and decode output of the Windows build equals the Linux build's.
    ctl="$1" linux_ctl="$2"
    export WINEPREFIX="$(realpath "$3")"
    "$root/scripts/wine-run.sh" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
    cases=(
        "frame search"
        "frame com-read"
        "frame net-set --mac 00:11:22:33:44:55"
        "frame net-set --mac 001122334455 --set-code ABC123 --dest-port 4321 --baud-rate 9600"
        "frame com-set --work-mode udp --module-ip 10.0.0.9 --parity even --rs422 on"
        "decode 55 BC"
        "decode --json 55 BC"
        "decode 55 BA 00"
        "decode zz"
    )
    frames=$("$linux_ctl" frame com-set --baud-rate 9600; "$linux_ctl" frame net-set --mac 02:42:54:00:0A:01)
    while IFS= read -r f; do cases+=("decode $f" "decode --json $f"); done <<<"$frames"
    for c in "${cases[@]}"; do
        read -r -a words <<<"$c"
        lrc=0 wrc=0
        "$linux_ctl" "${words[@]}" >"$work/l.out" 2>"$work/l.err" || lrc=$?
        wine "$ctl" "${words[@]}" >"$work/w.out" 2>"$work/w.err" </dev/null || wrc=$?
        [[ $lrc -eq $wrc ]] || fail "$c: exit $wrc, Linux $lrc"
        cmp -s "$work/l.out" "$work/w.out" || { diff "$work/l.out" "$work/w.out" >&2; fail "$c: output differs"; }
        cmp -s "$work/l.err" "$work/w.err" || { diff "$work/l.err" "$work/w.err" >&2; fail "$c: errors differ"; }
    done
    echo "${#cases[@]} frame and decode commands give the same bytes"
    ;;
installer)
    setup="$1" stage="$2" holder="$3" recorder="$4"
    # A prefix of its own: the installer writes Program Files, the registry and the Start menu.
    export WINEPREFIX="$work/prefix"
    prefixes+=("$WINEPREFIX")
    "$root/scripts/wine-run.sh" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
    winpath() { local p="${1//\//\\}"; echo "Z:$p"; }
    # Wine's netsh.exe accepts every command and does nothing: a stand-in records them.
    cp "$recorder" "$WINEPREFIX/drive_c/windows/system32/netsh.exe"
    export WINEDLLOVERRIDES="mscoree,mshtml=;netsh.exe=n"
    export BRENIK_COMMAND_LOG="$(winpath "$work/netsh.log")"
    name="Brenik-Tavrix-Setup"
    # The folder installed to, as Windows and as Linux name it.
    install_folder() { win_dir="$1"; local rel="${1#C:\\}"; dir="$WINEPREFIX/drive_c/${rel//\\//}"; }
    install_folder "C:\\Program Files\\$name"
    link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk"
    key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name"
    roaming="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/AppData/Roaming"
    [[ -d "$roaming" ]] || fail "no $roaming in the prefix"
    appdata="$roaming/$name"

    # The installer itself: 64-bit, not packed, with its own version resource.
    # (Outputs go through variables: grep -q ending a pipe early fails it under pipefail.)
    info="$(x86_64-w64-mingw32-objdump -f -h "$setup")"
    grep -q 'file format pei-x86-64' <<<"$info" || fail "not a 64-bit program"
    grep -qi 'upx' <<<"$info" && fail "packed with UPX"
    info="$(strings -el "$setup")"
    grep -A1 -x 'ProductVersion' <<<"$info" | tail -n 1 | grep -qx '5\.0\.3\.8' ||
        fail "no ProductVersion 5.0.3.8 in the installer's version resource"

    # A copy of the program (its guard's mapping) runs from here on until stop_copy.
    start_copy() {
        rm -f "$work/ready" "$work/stop"
        wine "$holder" "$(winpath "$work/ready")" "$(winpath "$work/stop")" </dev/null >/dev/null 2>&1 &
        pids+=($!)
        for _ in $(seq 300); do [[ -e "$work/ready" ]] && break; sleep 0.1; done
        [[ -e "$work/ready" ]] || fail "the stand-in copy of the program did not start in 30 s"
    }
    stop_copy() { touch "$work/stop"; wait "${pids[-1]}" || true; }
    # The uninstaller in place (_?=, which must not be quoted: a batch file passes it as written)
    # so that Wine waits for it and its exit code comes back.
    uninstall() {
        printf '@"%s\\uninstall.exe" /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$win_dir" "$win_dir" \
            >"$work/uninstall.cmd"
        wine cmd /c "$(winpath "$work/uninstall.cmd")"
    }
    # Every file of the staged folder is installed, byte for byte, and only those (and the
    # uninstaller).
    check_installed() {
        diff <(cd "$stage" && find . -type f | sort) \
             <(cd "$dir" && find . -type f ! -name uninstall.exe ! -name notes.txt | sort) >&2 ||
            fail "$1: the installed files are not the staged ones"
        local differ
        differ="$(cd "$stage" && find . -type f ! -exec cmp -s {} "$dir/{}" \; -print)"
        [[ -z "$differ" ]] || fail "$1: installed files differ from the staged ones: $differ"
        [[ -f "$dir/uninstall.exe" && -f "$link" ]] || fail "$1: no uninstaller or Start-menu entry"
        grep -qi 'brenik-setup\.exe' <<<"$(strings -el "$link")" || fail "$1: the shortcut does not start the program"
        expect 0 wine reg query "$key"
        local row values
        values="$(tr -d '\r' <"$work/out" | sed 's/^ *//; s/    / /g')"
        for row in "DisplayName REG_SZ $name" "DisplayVersion REG_SZ 5.0.3.8" "Publisher REG_SZ Brenik-Tavrix" \
                   "UninstallString REG_SZ \"$win_dir\\uninstall.exe\"" \
                   "QuietUninstallString REG_SZ \"$win_dir\\uninstall.exe\" /S" \
                   "InstallLocation REG_SZ $win_dir" "NoModify REG_DWORD 0x1" "NoRepair REG_DWORD 0x1"; do
            grep -qxF "$row" <<<"$values" || { echo "$values" >&2; fail "$1: the uninstall key lacks '$row'"; }
        done
        # The size in KiB, as Windows reads it.
        local kb size
        kb="$(du -sk --apparent-size "$dir" | cut -f1)"
        size="$(awk '$1 == "EstimatedSize" && $2 == "REG_DWORD" {print $3}' <<<"$values")"
        [[ -n "$size" ]] && (( size > kb / 2 && size <= kb + 64 )) ||
            fail "$1: EstimatedSize '$size' for $kb KiB installed"
    }
    # The firewall commands run since the last call, one per line, without the netsh path, and
    # those expected for the program in a folder.
    firewall_commands() { sed 's/^"[^"]*netsh.exe" //' "$work/netsh.log" 2>/dev/null; rm -f "$work/netsh.log"; }
    rule="name=\"$name (UDP 1500)\""
    delete_rule() { echo "advfirewall firewall delete rule $rule program=\"$1\\brenik-setup.exe\""; }
    add_rule() {
        echo "advfirewall firewall add rule $rule dir=in action=allow protocol=UDP localport=1500" \
             "program=\"$1\\brenik-setup.exe\" enable=yes profile=any"
    }

    # The user's files, where the program keeps them when it runs from Program Files.
    mkdir -p "$appdata"
    printf '[System]\r\nLanguage=0\r\n' >"$appdata/QeltCfg.ini"
    printf 'lang_btn_NetScan=Search\r\n' >"$appdata/QeltLang.txt"
    printf '\xff\xd8\xff\xd9' >"$appdata/About.jpg"
    cp -a "$appdata" "$work/user-files"
    user_files_kept() {
        diff -r "$work/user-files" "$appdata" >&2 || fail "$1: the user's files in %APPDATA% changed"
    }
    # The system PATH as the registry holds it, and the one before the first install.
    env_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
    system_path() {
        wine reg query "$env_key" /v PATH </dev/null 2>/dev/null | tr -d '\r' |
            sed -n 's/^ *PATH *REG_EXPAND_SZ    //p'
    }
    set_system_path() { expect 0 wine reg add "$env_key" /v PATH /t REG_EXPAND_SZ /d "$1" /f; }
    path0="$(system_path)"
    [[ -n "$path0" ]] || fail "no system PATH in the prefix"

    # Refused while a copy runs: nothing is installed, no prompt waits, exit code 2.
    start_copy
    expect 2 wine "$setup" /S
    [[ -e "$dir" ]] && fail "installed while a copy of the program ran"
    stop_copy

    expect 0 wine "$setup" /S
    check_installed "first install"
    [[ "$(system_path)" == "$path0;$win_dir" ]] || fail "first install: PATH is '$(system_path)'"
    # A new Command Prompt finds brenikctl by its name; README.txt gives its exit codes as
    # 'brenikctl --help' does.
    WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
    expect 0 wine cmd /c brenikctl --help
    codes() { tr -d '\r' | sed -n "/$1/,/^\$/p" | grep -o '[0-9][0-9]* [a-z]' | cut -d' ' -f1 | tr '\n' ' '; }
    help_codes="$(codes '^Exit codes:' <"$work/out")"
    readme_codes="$(codes "^'brenikctl --help'" <"$dir/README.txt")"
    [[ "$help_codes" == *"130 "* && "$readme_codes" == "$help_codes" ]] ||
        fail "README.txt gives the exit codes '$readme_codes', brenikctl --help '$help_codes'"
    [[ "$(firewall_commands)" == "$(delete_rule "$win_dir"; add_rule "$win_dir")" ]] ||
        fail "first install: not the firewall commands expected"
    user_files_kept "first install"

    # Over an older copy (its files differ): the installed uninstaller removes it first (the
    # rule included), then every file is installed again; a file someone else put beside the
    # program stays. A netsh that fails is reported by exit code 3 with everything else
    # installed.
    printf 'older' >"$dir/brenikctl.exe"
    printf 'notes' >"$dir/notes.txt"
    BRENIK_COMMAND_EXIT=1 expect 3 wine "$setup" /S
    check_installed "install over an older copy"
    [[ "$(firewall_commands)" == "$(delete_rule "$win_dir"; delete_rule "$win_dir"; add_rule "$win_dir")" ]] ||
        fail "install over an older copy: not the firewall commands expected"
    user_files_kept "install over an older copy"

    # To another folder: the copy in the first one is uninstalled, its rule deleted; what the
    # installer did not put there stays.
    old_win_dir="$win_dir" old_dir="$dir"
    install_folder "C:\\Tools\\$name"
    expect 0 wine "$setup" /S "/D=$win_dir"
    check_installed "install to another folder"
    [[ "$(system_path)" == "$path0;$win_dir" ]] || fail "install to another folder: PATH is '$(system_path)'"
    [[ "$(firewall_commands)" == "$(delete_rule "$old_win_dir"; delete_rule "$win_dir"; add_rule "$win_dir")" ]] ||
        fail "install to another folder: not the firewall commands expected"
    left="$(cd "$old_dir" && find . | sort | tr '\n' ' ')"
    [[ "$left" == ". ./notes.txt " ]] || fail "install to another folder left in the first one: $left"
    user_files_kept "install to another folder"
    printf 'notes' >"$dir/notes.txt"

    # The uninstaller refuses too while a copy runs.
    start_copy
    expect 2 uninstall
    stop_copy
    check_installed "refused uninstall"
    [[ -z "$(firewall_commands)" ]] || fail "the refused uninstall ran netsh"

    expect 0 uninstall
    [[ "$(firewall_commands)" == "$(delete_rule "$win_dir")" ]] || fail "uninstall: the firewall rule was not deleted"
    [[ "$(system_path)" == "$path0" ]] || fail "uninstall: PATH is '$(system_path)'"
    # Left: the uninstaller that ran in place (run normally, from a temporary copy, it deletes
    # itself) and what the installer did not put there.
    left="$(cd "$dir" && find . | sort | tr '\n' ' ')"
    [[ "$left" == ". ./notes.txt ./uninstall.exe " ]] || fail "uninstall left: $left"
    [[ -e "$link" ]] && fail "uninstall left the Start-menu entry"
    expect 1 wine reg query "$key"
    user_files_kept "uninstall"
    rm -f "$dir/uninstall.exe" "$dir/notes.txt"
    rmdir "$dir"

    # As Windows runs it (QuietUninstallString): the uninstaller returns at once and a copy of
    # it in the temporary folder does the work, deleting the uninstaller and the folder too.
    expect 0 wine "$setup" /S "/D=$win_dir"
    firewall_commands >/dev/null
    expect 0 wine "$dir/uninstall.exe" /S
    for _ in $(seq 120); do
        [[ ! -e "$dir" ]] && ! wine reg query "$key" </dev/null >/dev/null 2>&1 && break
        sleep 0.5
    done
    [[ -e "$dir" ]] && fail "the uninstaller run as Windows runs it left $(cd "$dir" && find .)"
    expect 1 wine reg query "$key"
    user_files_kept "uninstall from a temporary copy"

    # A PATH longer than the installer's own strings (1024 characters) is neither cut nor
    # lost; an entry the user had for the folder already stays, and is not added twice.
    long="$path0$(printf ';C:\\Tools\\entry-%03d' $(seq 120))"
    for before in "$long" "${long,,};${win_dir^^}"; do
        set_system_path "$before"
        expect 0 wine "$setup" /S "/D=$win_dir"
        want="$before;$win_dir"
        [[ "$before" == *"${win_dir^^}" ]] && want="$before"
        [[ "$(system_path)" == "$want" ]] || fail "install with a PATH of ${#before} characters: $(system_path)"
        expect 0 uninstall
        [[ "$(system_path)" == "$before" ]] || fail "uninstall with a PATH of ${#before} characters: $(system_path)"
        rm -f "$dir/uninstall.exe"
        rmdir "$dir"
    done
    set_system_path "$path0"
    firewall_commands >/dev/null

    # Folders that cannot take the installation: refused before anything is written, exit 2,
    # whatever NSIS would have put in their place.
    printf 'data' >"$WINEPREFIX/drive_c/afile.txt"
    for d in 'C:\afile.txt' 'NUL' 'relative\dir' 'C:\a\b|c' 'C:\Tools\CON\x' 'C:\Tools\lpt1.txt'; do
        expect 2 wine "$setup" /S "/D=$d"
        expect 1 wine reg query "$key"
    done
    [[ "$(cat "$WINEPREFIX/drive_c/afile.txt")" == data ]] || fail "the file given as the folder changed"
    installed="$(cd "$WINEPREFIX" && find . -name brenikctl.exe -o -name relative -o -path ./drive_c/a)"
    [[ -z "$installed" ]] || fail "an unusable folder installed or made: $installed"
    [[ "$(system_path)" == "$path0" ]] || fail "an unusable folder changed PATH"

    # A folder holding a user's files (their own README.txt and licenses\): the installation
    # goes into a folder of the product's name inside it; the user's files stay as they were,
    # also after the uninstall, which removes only the files the installer recorded.
    data="$WINEPREFIX/drive_c/Data"
    mkdir -p "$data/licenses"
    printf 'my readme' >"$data/README.txt"
    printf 'my licence' >"$data/licenses/gcc-runtime.txt"
    cp -a "$data" "$work/data-before"
    install_folder "C:\\Data\\$name"
    expect 0 wine "$setup" /S '/D=C:\Data'
    check_installed "install into a folder holding a user's files"
    diff -r -x "$name" "$work/data-before" "$data" >&2 || fail "the user's files in C:\\Data changed"
    # A file the record does not name stays.
    expect 0 wine reg delete "$key\\Files" /v 'licenses\gcc-runtime.txt' /f
    expect 0 uninstall
    left="$(cd "$dir" && find . | sort | tr '\n' ' ')"
    [[ "$left" == ". ./licenses ./licenses/gcc-runtime.txt ./uninstall.exe " ]] || fail "uninstall left: $left"
    rm -rf "$dir"
    diff -r "$work/data-before" "$data" >&2 || fail "uninstall changed the user's files in C:\\Data"
    # Its folder of that name holds other files too: refused.
    mkdir "$data/$name"
    printf 'theirs' >"$data/$name/README.txt"
    expect 2 wine "$setup" /S '/D=C:\Data'
    [[ "$(cd "$data/$name" && find . | sort | tr '\n' ' ')" == ". ./README.txt " ]] ||
        fail "installed into a folder holding other files"
    expect 1 wine reg query "$key"
    # The top of a drive (which NSIS would replace by its default folder without a word).
    install_folder "C:\\$name"
    expect 0 wine "$setup" /S '/D=C:\'
    check_installed "install to the top of a drive"
    expect 0 uninstall
    echo "Not shown under Wine: the firewall rule itself (Wine's netsh does nothing), the request"
    echo "for administrator rights (Wine ignores it), refusal for a copy in another session,"
    echo "the folder page of the installer (the folder checks run on /D= here)."
    ;;
window)
    drv="$1" setup="$2" sim="$3" linux_ctl="$4"
    [[ -f "$setup" ]] || { echo "test-windows window: skipped, no $setup in this build"; exit 77; }
    [[ $(id -u) -eq 0 ]] || { echo "test-windows window: skipped, needs root"; exit 77; }
    # The modules take a set at once after the previous one (the driver is quicker than a user).
    two_segments "brkv$$" --restart-ms 0
    # The serial module: its pseudo-terminal is a COM port of the prefix, stored as the
    # window's port.
    "$sim" serial --pty --state "$work/serial.json" >"$work/pty" 2>"$work/sim-s.log" &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$work/serial.json" ]] && break; sleep 0.1; done
    [[ -s "$work/serial.json" ]] || fail "the serial simulator did not start"
    window_prefix "$ns_tool"
    port="COM$((40 + RANDOM % 50))"
    ln -sfn "$(head -n 1 "$work/pty")" "$WINEPREFIX/dosdevices/${port,,}"
    printf '[System]\r\nLanguage=0\r\nLocalCom=%s\r\n' "$port" >"$progdir/QeltCfg.ini"

    rc=0
    in_ns "$ns_tool" wine "$drv" e2e 'C:\Brenik\brenik-setup.exe' "Z:$work/a.json" \
        "Z:$work/c.json" "Z:$work/serial.json" "$port" </dev/null >"$work/out" 2>"$work/err" || rc=$?
    tr -d '\r' <"$work/out"
    [[ $rc -eq 0 ]] || { tr -d '\r' <"$work/err" >&2; fail "the window driver ended with $rc"; }
    # The language file the window wrote beside itself is the Linux build's, byte for byte.
    mkdir -p "$work/linux"
    "$linux_ctl" lang-file "$work/linux/" >/dev/null
    cmp "$work/linux/QeltLang.txt" "$progdir/QeltLang.txt" ||
        fail "QeltLang.txt differs from the Linux build's"
    # Five copies started at once, ten times: one window, the settings it read kept.
    rc=0
    in_ns "$ns_tool" wine "$drv" together 'C:\Brenik\brenik-setup.exe' 10 </dev/null \
        >"$work/out" 2>"$work/err" || rc=$?
    tr -d '\r' <"$work/out"
    [[ $rc -eq 0 ]] || { tr -d '\r' <"$work/err" >&2; fail "five starts at once"; }
    # Esc wherever the focus is, and the closes from outside, which save the port chosen. The
    # port list comes from the system's device map, where the serial module's port is entered
    # as Windows enters a port that is plugged in (no COM port of the prefix leads elsewhere).
    listed="$port"
    [[ "$listed" == COM77 ]] && listed=COM88  # COM77 is the stored port the driver moves from
    in_ns "$ns_tool" wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\BrenikSerial0' \
        /d "$listed" /f </dev/null >/dev/null 2>&1
    rc=0
    in_ns "$ns_tool" wine "$drv" closing 'C:\Brenik\brenik-setup.exe' </dev/null \
        >"$work/out" 2>"$work/err" || rc=$?
    tr -d '\r' <"$work/out"
    [[ $rc -eq 0 ]] || { tr -d '\r' <"$work/err" >&2; fail "Esc and the closes from outside"; }
    # The layout at each density, after each language switch too.
    for dpi in 96 120 144; do
        window_dpi "$ns_tool" "$dpi"
        rc=0
        in_ns "$ns_tool" wine "$drv" layout 'C:\Brenik\brenik-setup.exe' "$dpi" </dev/null \
            >"$work/out" 2>"$work/err" || rc=$?
        tr -d '\r' <"$work/out"
        [[ $rc -eq 0 ]] || { tr -d '\r' <"$work/err" >&2; fail "the layout at $dpi DPI"; }
    done
    ;;
shots)
    drv="$1" setup="$2" out="$(realpath -m "$3")"
    [[ -f "$setup" ]] || fail "no $setup (make windows)"
    [[ $(id -u) -eq 0 ]] || fail "needs root (the window runs in a network namespace of its own)"
    source "$root/scripts/lib/netlab.sh"
    ns="brkp$$"
    namespaces=("$ns")
    lab_namespaces "$ns"
    window_prefix "$ns"
    mkdir -p "$out"
    rm -f "$out"/*.bmp "$out"/*.png
    for dpi in 96 120 144; do
        window_dpi "$ns" "$dpi"
        in_ns "$ns" wine "$drv" shots 'C:\Brenik\brenik-setup.exe' "Z:$out" </dev/null \
            >"$work/out" 2>"$work/err" ||
            { cat "$work/out" "$work/err" | tr -d '\r' >&2; fail "pictures at $dpi DPI"; }
    done
    # The pictures are for people: PNG beside each BMP.
    python3 "$root/scripts/bmp-to-png.py" "$out"/*.bmp
    ;;
floods)
    drv="$1" setup="$2" flood="$3" n="${4:-3000}"
    [[ -f "$setup" ]] || { echo "test-windows floods: skipped, no $setup in this build"; exit 77; }
    [[ $(id -u) -eq 0 ]] || { echo "test-windows floods: skipped, needs root"; exit 77; }
    source "$root/scripts/lib/netlab.sh"
    # The tool (10.71.1.1) and one host of its segment (10.71.1.10), wired directly.
    ns_tool="brkf$$t" ns_host="brkf$$h"
    namespaces=("$ns_tool" "$ns_host")
    lab_namespaces "$ns_tool" "$ns_host"
    ip link add t0 netns "$ns_tool" type veth peer name h0 netns "$ns_host"
    ip -n "$ns_tool" addr add 10.71.1.1/24 dev t0
    ip -n "$ns_host" addr add 10.71.1.10/24 dev h0
    ip -n "$ns_tool" link set t0 up
    ip -n "$ns_host" link set h0 up
    # Broadcasts to 255.255.255.255 leave the host through its one interface, as a module's do.
    ip -n "$ns_host" route add default dev h0
    # A silent serial module: a pseudo-terminal nobody answers on, the window's stored port.
    "$flood" pty >"$work/pty" 2>"$work/pty.log" &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$work/pty" ]] && break; sleep 0.1; done
    [[ -s "$work/pty" ]] || fail "no pseudo-terminal"
    window_prefix "$ns_tool"
    port="COM$((40 + RANDOM % 50))"
    ln -sfn "$(head -n 1 "$work/pty")" "$WINEPREFIX/dosdevices/${port,,}"
    printf '[System]\r\nLanguage=0\r\nLocalCom=%s\r\n' "$port" >"$progdir/QeltCfg.ini"
    cues="$work/cues"
    mkdir -p "$cues"
    in_ns "$ns_tool" wine "$drv" floods 'C:\Brenik\brenik-setup.exe' "Z:$cues" "$n" </dev/null \
        >"$work/out" 2>"$work/err" &
    driver=$!
    # cue NAME: waits for the driver's cue file (false when the driver ended first).
    cue() {
        until [[ -e "$cues/$1" ]]; do
            kill -0 "$driver" 2>/dev/null || return 1
            sleep 0.01
        done
    }
    if cue burst.go; then
        in_ns "$ns_host" "$flood" burst "$n" 1000 255.255.255.255 >"$work/burst" ||
            fail "the burst was not sent"
        touch "$cues/burst.done"
        if cue flood.go; then
            # (ip netns exec runs the sender itself: $! is its process)
            ip netns exec "$ns_host" "$flood" flood 255.255.255.255 >"$work/flood" &
            sender=$!
            pids+=("$sender")
            sleep 0.5
            touch "$cues/flood.on"
            cue flood.stop || true
            kill -TERM "$sender"
            wait "$sender" || true
            touch "$cues/flood.off"
        fi
    fi
    rc=0
    wait "$driver" || rc=$?
    tr -d '\r' <"$work/out"
    echo "sender: burst: $(cat "$work/burst" 2>/dev/null); flood: $(cat "$work/flood" 2>/dev/null)"
    # The silent module's side: the port held from the read request to its closing (the first
    # read is without a flood, the second during it).
    sed 's/^/serial port: /' "$work/pty.log"
    [[ $rc -eq 0 ]] || { tr -d '\r' <"$work/err" >&2; fail "the window driver ended with $rc"; }
    ;;
*)
    echo "usage: $0 serial|lan|paths|outputs|installer|window|shots|floods ..." >&2
    exit 2
    ;;
esac
# Every prefix used here pointed its COM ports only at pseudo-terminals made here.
wine_ports_check "${prefixes[@]}" "${WINEPREFIX:-}" || fail "a COM port leads to a device of this machine"
echo "test-windows $mode: passed"
