#!/usr/bin/env bash
# Runs a Windows program under Wine with a private prefix: wine-run.sh PREFIX PROGRAM [ARGS...]
# The prefix is made on first use (its menus and message boxes showing Chinese:
# scripts/lib/wine_fonts.sh); the Wine server and its services are started with their
# output closed (they inherit the standard output of the first Wine program of a prefix,
# which would keep a reader of that output waiting forever). The server stays (a server that
# ends by itself can end just as the next program starts); stop it with
# WINEPREFIX=PREFIX wineserver -k (the Windows test stage does).
set -euo pipefail
# shellcheck source=lib/wine_fonts.sh
source "$(dirname "$0")/lib/wine_fonts.sh"
export WINEPREFIX="$(realpath -m "$1")"
shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
source "$(dirname "$0")/lib/wine_ports.sh"
(
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i </dev/null >/dev/null 2>&1 9>&-
    fi
    # No COM port leads to a device of this machine (before the server starts again).
    wine_ports_block "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    # Chinese in the menus, message boxes and dialogs too (once per prefix, also for a prefix
    # made before).
    if [ ! -f "$WINEPREFIX/.cjk-fonts" ]; then
        wine_cjk_fonts 9>&- && touch "$WINEPREFIX/.cjk-fonts"
    fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
