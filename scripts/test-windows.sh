#!/usr/bin/env bash
# brenikctl.exe under Wine against brenik-sim (built for Linux): the flows a user runs.
#   test-windows.sh serial CTL_EXE SIM PREFIX   list, read, set, a silent module, a hang-up, on a
#                                               COM port pointed at a pseudo-terminal
#   test-windows.sh lan CTL_EXE SIM PREFIX      search on two segments, read, set verified,
#                                               reset, inside private network namespaces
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
#                                               (DRIVER, tests/win32/window_driver.cpp) under
#                                               Xvfb: the LAN on two segments, a serial module,
#                                               the guard, the files beside the program, the
#                                               layout at 96, 120 and 144 DPI
#   test-windows.sh shots DRIVER SETUP_EXE FOLDER  pictures of both windows in both languages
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
# two_segments TAG [SIM_OPTION...]: private namespaces TAGt (the tool, 10.71.1.1 on segment 0
# and 10.72.1.1 on segment 1), TAGa (two modules from 10.71.1.100, state $work/a.json) and TAGc
# (one module at 10.72.1.100, state $work/c.json), joined by TAGs; $sim, the simulator.
two_segments() {
    local tag="$1" f
    shift
    source "$root/scripts/lib/netlab.sh"
    ns_sw="${tag}s" ns_tool="${tag}t" ns_a="${tag}a" ns_c="${tag}c"
    namespaces=("$ns_tool" "$ns_a" "$ns_c" "$ns_sw")
    lab_namespaces "$ns_sw" "$ns_tool" "$ns_a" "$ns_c"
    lab_bridges "$ns_sw" br0 br1
    lab_wire "$ns_sw" "$ns_tool" t0 pt0 br0
    lab_wire "$ns_sw" "$ns_tool" t1 pt1 br1
    lab_wire "$ns_sw" "$ns_a" a0 pa0 br0
    lab_wire "$ns_sw" "$ns_c" c0 pc0 br1
    # One address per interface: Wine ties a socket bound to an address to its interface.
    ip -n "$ns_tool" addr add 10.71.1.1/24 dev t0
    ip -n "$ns_tool" addr add 10.72.1.1/24 dev t1
    ip -n "$ns_a" addr add 10.71.1.10/24 dev a0
    ip -n "$ns_c" addr add 10.72.1.10/24 dev c0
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
    # A simulated module; its pseudo-terminal becomes a COM port of the prefix.
    start_sim() {
        "$sim" serial --pty --state "$work/state.json" "$@" >"$work/pty" 2>>"$work/sim.log" &
        pids+=($!)
        for _ in $(seq 50); do [[ -s "$work/pty" ]] && break; sleep 0.1; done
        [[ -s "$work/pty" ]] || { cat "$work/sim.log" >&2; fail "the simulator did not start"; }
        port="COM$((40 + RANDOM % 50))"
        ln -sfn "$(head -n 1 "$work/pty")" "$WINEPREFIX/dosdevices/${port,,}"
        links+=("$WINEPREFIX/dosdevices/${port,,}")
    }
    links=()
    trap 'rm -f "${links[@]}"; cleanup' EXIT
    stop_sim() { kill -TERM "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; rm -f "$work/pty"; }

    # The list is the registry's device map, as Wine fills it.
    expect 0 wine "$ctl" serial list
    want="$(wine reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' </dev/null 2>/dev/null |
            grep -o 'COM[0-9][0-9]*' | head -n 1 || true)"
    [[ -z "$want" ]] || grep -qx "$want" "$work/out" || fail "serial list lacks $want"

    start_sim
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

    start_sim --silent
    expect 1 wine "$ctl" serial read --port "$port" --timeout 400
    grep -q 'no answer' "$work/err" || fail "silent module: $(cat "$work/err")"
    stop_sim

    # The other end goes away while the command waits for the answer.
    start_sim --late 3000
    ( sleep 1; kill -KILL "${pids[-1]}" ) &
    expect 1 wine "$ctl" serial read --port "$port" --timeout 5000
    echo "hang-up: $(cat "$work/err")"
    ;;
lan)
    ctl="$1" sim="$2"
    [[ $(id -u) -eq 0 ]] || { echo "test-windows lan: skipped, needs root"; exit 0; }
    two_segments "brkw$$"
    # A prefix of this namespace, made and served inside it.
    export WINEPREFIX="$work/prefix"
    prefixes+=("$WINEPREFIX")
    in_ns "$ns_tool" wineboot -i </dev/null >/dev/null 2>&1
    in_ns "$ns_tool" bash -c "$(declare -f start_wine); start_wine"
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
    start_serial_sim() {
        : >"$work/sim.log"
        "$sim" serial --pty --state "$work/state.json" "$@" >"$work/pty" 2>>"$work/sim.log" &
        pids+=($!)
        for _ in $(seq 50); do [[ -s "$work/pty" ]] && break; sleep 0.1; done
        [[ -s "$work/pty" ]] || { cat "$work/sim.log" >&2; fail "the simulator did not start"; }
        port="COM$((40 + RANDOM % 50))"
        ln -sfn "$(head -n 1 "$work/pty")" "$WINEPREFIX/dosdevices/${port,,}"
        links+=("$WINEPREFIX/dosdevices/${port,,}")
    }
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
    export WINEPREFIX="$work/prefix"
    prefixes+=("$WINEPREFIX")
    in_ns "$ns_tool" wineboot -i </dev/null >/dev/null 2>&1
    in_ns "$ns_tool" bash -c "$(declare -f start_wine); start_wine"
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

    # Refused while a copy runs: nothing is installed, no prompt waits, exit code 2.
    start_copy
    expect 2 wine "$setup" /S
    [[ -e "$dir" ]] && fail "installed while a copy of the program ran"
    stop_copy

    expect 0 wine "$setup" /S
    check_installed "first install"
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
    echo "Not shown under Wine: the firewall rule itself (Wine's netsh does nothing), the request"
    echo "for administrator rights (Wine ignores it), refusal for a copy in another session."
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
    # The window on screens of higher density (the e2e set checked 96 DPI): Wine takes the
    # system's density from the user's desktop settings when its server starts, and the desktop
    # grows to hold the larger window.
    for dpi in 120 144; do
        in_ns "$ns_tool" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
            /d "$dpi" /f </dev/null >/dev/null 2>&1
        in_ns "$ns_tool" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
            /d 1280x1024 /f </dev/null >/dev/null 2>&1
        in_ns "$ns_tool" wineserver -k </dev/null >/dev/null 2>&1 || true
        in_ns "$ns_tool" wineserver -w </dev/null >/dev/null 2>&1 || true
        in_ns "$ns_tool" bash -c "$(declare -f start_wine); start_wine"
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
    rm -f "$out"/*.bmp
    in_ns "$ns" wine "$drv" shots 'C:\Brenik\brenik-setup.exe' "Z:$out" </dev/null \
        >"$work/out" 2>"$work/err" || { cat "$work/out" "$work/err" | tr -d '\r' >&2; fail "pictures"; }
    ls "$out"/*.bmp
    ;;
*)
    echo "usage: $0 serial|lan|paths|outputs|installer|window|shots ..." >&2
    exit 2
    ;;
esac
echo "test-windows $mode: passed"
