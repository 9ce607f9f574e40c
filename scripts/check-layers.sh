#!/usr/bin/env bash
# Fails when a file includes from a layer above its own (so ops/ sees no presenter, language
# table or command line), when ops/ prints, when Qt appears below ui/ or in the
# Win32 window (winui/) (the window layer included: it is the windows' behaviour without a
# toolkit), or when a file of the portable
# layers includes an operating system header outside a platform folder (linux/, win32/).
# The layers, bottom first; each may include from itself and the layers listed after the colon.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [protocol]="protocol"
    [core]="core protocol"
    [params]="params core protocol"
    [lang]="lang core protocol"
    [net]="net core protocol"
    [serial]="serial core protocol"
    [settings]="settings params lang core protocol"
    [ops]="ops net serial params core protocol"
    [present]="present ops net serial params lang core protocol"
    [cli]="cli present ops net serial settings params lang core protocol"
    [sim]="sim ops net serial params lang core protocol"
    [window]="window present ops net serial settings params lang core protocol"
    [ui]="ui window present ops net serial settings params lang core protocol"
    [winui]="winui window present ops net serial settings params lang core protocol"
    [app]="app ui winui"
)
below_ui=(protocol core params lang net serial settings ops present window cli sim winui)

status=0
for layer in "${!allowed[@]}"; do
    [ -d "$layer" ] || continue
    while IFS= read -r line; do
        file=${line%%:*}
        target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"${line#*:}")
        if ! grep -qw -- "$target" <<<"${allowed[$layer]}"; then
            echo "layering: $file includes from $target/, which $layer/ may not see" >&2
            status=1
        fi
    done < <(grep -rHE '^#include "[a-z_]+/' --include='*.cpp' --include='*.h' "$layer" || true)
done
for layer in "${below_ui[@]}"; do
    [ -d "$layer" ] || continue
    if grep -rlE '^#include <Q' --include='*.cpp' --include='*.h' "$layer"; then
        echo "layering: Qt below ui/ in the files above" >&2
        status=1
    fi
done
# The portable layers include the C++ library only (<cstdio>, not <stdio.h>, <sys/...>,
# <unistd.h> or <windows.h>); every system call lives in a platform folder.
portable=(protocol core params lang net serial settings ops present window cli)
# The libraries the project builds on for every system (libjpeg) are no system headers.
libraries='#include <(jpeglib|jerror)\.h>'
for layer in "${portable[@]}"; do
    [ -d "$layer" ] || continue
    while IFS= read -r line; do
        echo "layering: ${line%%:*} includes an operating system header outside a platform" \
             "folder: ${line#*:}" >&2
        status=1
    done < <(grep -rHE '^#include <[^>]*(\.h|/)[^>]*>' --include='*.cpp' --include='*.h' \
                 --exclude-dir=linux --exclude-dir=win32 "$layer" |
                 grep -vE "${libraries}" || true)
done
# The operations report values and events; what is shown, and where, is their callers' choice:
# nothing in ops/ writes to the standard streams.
if grep -rnE '#include <(cstdio|iostream|stdio\.h)>|\b(printf|fprintf|puts|fputs|perror)\(|std::(cout|cerr|clog)\b' \
        --include='*.cpp' --include='*.h' ops; then
    echo "layering: ops/ prints (above); it reports values and events to its caller" >&2
    status=1
fi
[ "$status" = 0 ] && echo "layering: every include points down"
exit "$status"
