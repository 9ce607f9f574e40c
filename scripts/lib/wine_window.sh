# Wine for the scripts that run the Windows build, and the Win32 window under it (sourced, not run; needs netlab.sh,
# and from the caller: $work, the arrays pids and prefixes, fail, and $setup, the program).
source "$(dirname "${BASH_SOURCE[0]}")/wine_fonts.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine_ports.sh"

# Starts the Wine server and its services for $WINEPREFIX with their output closed.
start_wine() {
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

# window_prefix NS: a prefix for the window in $work/prefix, made and served inside NS, with
# the fonts the window asks for (宋体 as SimSun: a CJK font stands in), one virtual desktop
# (Wine draws the window frames there, and windows close at once without a window manager) and
# an X server of its own on $DISPLAY.
window_prefix() {
    local ns="$1"
    export WINEPREFIX="$work/prefix"
    prefixes+=("$WINEPREFIX")
    ip netns exec "$ns" Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 \
        3>"$work/display" </dev/null >/dev/null 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    [[ -s "$work/display" ]] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    export DISPLAY=":$(head -n 1 "$work/display")"
    in_ns "$ns" wineboot -i </dev/null >/dev/null 2>&1
    wine_ports_block "$WINEPREFIX"
    in_ns "$ns" bash -c "$(declare -f start_wine); start_wine"
    in_ns "$ns" bash -c "$(declare -f wine_cjk_fonts); wine_cjk_fonts"
    in_ns "$ns" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
        </dev/null >/dev/null 2>&1
    in_ns "$ns" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
        /d 1024x768 /f </dev/null >/dev/null 2>&1
    # The desktop is made when the server's first window program starts: start it again.
    in_ns "$ns" wineserver -k </dev/null >/dev/null 2>&1 || true
    in_ns "$ns" wineserver -w </dev/null >/dev/null 2>&1 || true
    in_ns "$ns" bash -c "$(declare -f start_wine); start_wine"
    # The program in a folder of its own on drive C:, its files beside it as a user has them.
    progdir="$WINEPREFIX/drive_c/Brenik"
    mkdir -p "$progdir"
    cp "$setup" "$progdir/brenik-setup.exe"
}

# window_dpi NS DPI: the screen's density for the window's next start. Wine takes the system's
# density from the user's desktop settings when its server starts, and the desktop grows to hold
# the larger window.
window_dpi() {
    local ns="$1" dpi="$2"
    in_ns "$ns" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$dpi" /f </dev/null >/dev/null 2>&1
    in_ns "$ns" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
        /d "$([[ $dpi -gt 96 ]] && echo 1280x1024 || echo 1024x768)" /f </dev/null >/dev/null 2>&1
    in_ns "$ns" wineserver -k </dev/null >/dev/null 2>&1 || true
    in_ns "$ns" wineserver -w </dev/null >/dev/null 2>&1 || true
    in_ns "$ns" bash -c "$(declare -f start_wine); start_wine"
}
