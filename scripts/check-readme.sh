#!/usr/bin/env bash
# Runs the README's code blocks that are marked as runnable, in order, in one fresh shell, as
# a reader pasting them into a new terminal would: from the top of the source tree, with a
# minimal environment, stopping at the first command that fails.
#
# A runnable block is a fenced block right after the line
#     <!-- check-readme: run -->
# Blocks needing root, a display or a real network are not marked. The shell runs in a
# private network namespace of its own when one can be made, so that even a wrongly marked
# command never sends anything on this machine's networks.
#
# Usage: scripts/check-readme.sh [-v] [README]     (-v: show what ran also when it worked)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
verbose=0
if [[ "${1:-}" == -v ]]; then verbose=1; shift; fi
readme="${1:-$root/README.md}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The marked blocks, each preceded by a note of where it starts.
awk -v file="$(basename "$readme")" '
    /^<!-- check-readme: run -->$/ { marked = 1; next }
    marked && /^```/ && !inside { inside = 1; print "echo \"+++ " file ":" NR + 1 "\" >&2"; next }
    inside && /^```/ { inside = 0; marked = 0; next }
    inside { print; next }
    { marked = 0 }
' "$readme" >"$work/blocks.sh"
[[ -s "$work/blocks.sh" ]] || { echo "check-readme: no block of $readme is marked runnable" >&2; exit 1; }

cat >"$work/run.sh" <<SCRIPT
set -eo pipefail
# Whatever a block left running in the background ends with the check.
trap 'kill \$(jobs -p) 2>/dev/null || true' EXIT
set -x
source "$work/blocks.sh"
SCRIPT

cmd=(env -i "HOME=$work" "PATH=/usr/local/bin:/usr/bin:/bin" "LANG=C.UTF-8" "TERM=dumb"
     "CCACHE_DIR=${CCACHE_DIR:-}" "CCACHE_BASEDIR=${CCACHE_BASEDIR:-}" bash "$work/run.sh")
if unshare --net true 2>/dev/null; then
    cmd=(unshare --net "${cmd[@]}")
elif unshare --user --map-root-user --net true 2>/dev/null; then
    cmd=(unshare --user --map-root-user --net "${cmd[@]}")
else
    echo "check-readme: warning: no private network namespace here; running in this one" >&2
fi
cd "$root"
if "${cmd[@]}" >"$work/out.txt" 2>&1; then
    ((verbose)) && cat "$work/out.txt"
    echo "check-readme: every runnable block of $(basename "$readme") works"
else
    status=$?
    cat "$work/out.txt" >&2
    echo "check-readme: a runnable block of $(basename "$readme") failed (status $status)" >&2
    exit 1
fi
