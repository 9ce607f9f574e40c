# Building blocks for scripts that build private network namespaces (sourced, not run).

# in_ns NS COMMAND...: run a command inside a namespace.
in_ns() { local ns="$1"; shift; ip netns exec "$ns" "$@"; }

# lab_namespaces NS...: new namespaces with loopback up, reverse-path filtering off, ARP only for own addresses.
lab_namespaces() {
    local ns
    for ns in "$@"; do
        ip netns add "$ns"
        ip -n "$ns" link set lo up
        # ARP only for an address of the interface asked (a namespace serving module
        # addresses through a local route would answer for all of them).
        in_ns "$ns" sysctl -qw net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.default.rp_filter=0 \
            net.ipv4.conf.all.arp_ignore=1 net.ipv4.conf.default.arp_ignore=1
    done
}

# lab_bridges SWITCH_NS BRIDGE...: bridges in the switch namespace, up.
lab_bridges() {
    local sw="$1" br
    shift
    for br in "$@"; do
        ip -n "$sw" link add "$br" type bridge
        ip -n "$sw" link set "$br" up
    done
}

# lab_wire SWITCH_NS NS NAME PEER BRIDGE: a veth NAME in NS whose other end PEER sits on BRIDGE.
lab_wire() {
    local sw="$1" ns="$2" name="$3" peer="$4" br="$5"
    ip link add "$name" netns "$ns" type veth peer name "$peer" netns "$sw"
    ip -n "$sw" link set "$peer" master "$br" up
    ip -n "$ns" link set "$name" up
}
