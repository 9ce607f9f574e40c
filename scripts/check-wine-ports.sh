#!/usr/bin/env bash
# Fails when a Wine prefix of the tests has a COM port leading anywhere but to a pseudo-terminal
# (scripts/lib/wine_ports.sh): check-wine-ports.sh PREFIX... A prefix that does not exist passes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/wine_ports.sh"
wine_ports_check "$@"
echo "COM ports of $*: pseudo-terminals only"
