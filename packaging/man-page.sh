#!/bin/sh
# Writes the manual page of one program, gzip-compressed, from the program's own --help and
# --version texts (help2man). Commands listed under "Commands:" in the help text, or the
# subcommands given with -s, get a section each with their own --help text; the pages given
# with -a, other than this program's own, are named under SEE ALSO.
#
# man-page.sh [-s "SUB ..."] [-a "PAGE ..."] PROGRAM "ONE-LINE DESCRIPTION" OUTPUT.1.gz
set -eu
subs="" pages=""
while [ $# -gt 3 ]; do
    case "$1" in
        -s) subs="$2" ;;
        -a) pages="$2" ;;
        *) echo "man-page.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
program="$1" description="$2" output="$3"
name="$(basename "$program")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ -z "$subs" ]; then
    subs="$("$program" --help | awk '/^Commands:/ { on = 1; next }
                                     on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }')"
fi
# Help texts go in verbatim, with roff's special characters made harmless.
{
    if [ -n "$subs" ]; then
        echo "[COMMANDS]"
        for s in $subs; do
            echo ".SS $s"
            echo ".nf"
            "$program" "$s" --help | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
            echo ".fi"
        done
    fi
    see=""
    for p in $pages; do
        [ "$p" = "$name" ] || see="$see${see:+,
}.BR $p (1)"
    done
    if [ -n "$see" ]; then
        echo "[SEE ALSO]"
        echo "$see"
    fi
} >"$work/include.h2m"

include=""
[ -s "$work/include.h2m" ] && include="--include=$work/include.h2m"
# shellcheck disable=SC2086
help2man --no-info --section=1 --name="$description" $include --output="$work/$name.1" "$program"
gzip -9n -c "$work/$name.1" >"$output"
