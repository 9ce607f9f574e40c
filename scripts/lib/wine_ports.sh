# The COM ports of a Wine prefix lead only to pseudo-terminals that a test made (sourced, not
# run).
#
# Wine gives each serial device of the machine (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*) a COM
# port of every prefix, numbered from COM1, and makes its link in dosdevices again whenever the
# prefix's server starts: a fresh prefix maps COM1 to /dev/ttyS0, which may be the machine's
# console. Hiding a port in HKLM\Software\Wine\Ports does not help (the device takes the next
# free number, and every hidden port is still listed). An empty folder in place of the link
# does: Wine cannot replace it, so it makes neither the port nor its entry in the device map,
# and opening that COM port fails. Tests point COM40 and above at their pseudo-terminals.

# How many COM numbers, from COM1, the machine's serial devices take: one per device, four
# more for adapters plugged in later, at most 39.
wine_ports_count() {
    local n=4 pattern
    for pattern in '/dev/ttyS[0-9]*' '/dev/ttyUSB[0-9]*' '/dev/ttyACM[0-9]*'; do
        n=$((n + $(compgen -G "$pattern" | wc -l)))
    done
    ((n > 39)) && n=39
    echo "$n"
}

# wine_ports_block PREFIX: replaces the links Wine made for the machine's devices by empty
# folders (a link to a pseudo-terminal stays).
wine_ports_block() {
    local dev="$1/dosdevices" n entry
    [[ -d "$dev" ]] || return 0
    for n in $(seq "$(wine_ports_count)"); do
        entry="$dev/com$n"
        if [[ -L "$entry" ]]; then
            [[ "$(readlink "$entry")" =~ ^/dev/pts/[0-9]+$ ]] && continue
            rm -f "$entry"
        fi
        mkdir -p "$entry"
    done
}

# wine_ports_check PREFIX...: says every COM link of the prefixes that leads anywhere but to a
# pseudo-terminal, and fails then. A prefix that does not exist has none.
wine_ports_check() {
    local prefix entry target bad=0
    for prefix in "$@"; do
        [[ -d "$prefix/dosdevices" ]] || continue
        while IFS= read -r -d '' entry; do
            target="$(readlink "$entry")"
            if [[ ! "$target" =~ ^/dev/pts/[0-9]+$ ]]; then
                echo "$entry -> $target: a COM port of a test prefix that is no pseudo-terminal" >&2
                bad=1
            fi
        done < <(find "$prefix/dosdevices/" -maxdepth 1 -iname 'com*' -type l -print0)
    done
    return "$bad"
}
