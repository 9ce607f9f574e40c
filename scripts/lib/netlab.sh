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

# lab_two_segments SWITCH_NS TOOL_NS A_NS C_NS [B_NS]: two segments on bridges br0 and br1 of
# the switch; the tool on both (t0 10.71.1.1/24 on br0, t1 10.72.1.1/24 on br1), host A on br0
# (a0 10.71.1.10/24), host C on br1 (c0 10.72.1.10/24), and host B on br0 (b0, no address:
# the caller gives it one).
lab_two_segments() {
    local sw="$1" tool="$2" a="$3" c="$4" b="${5:-}"
    lab_namespaces "$sw" "$tool" "$a" "$c" ${b:+"$b"}
    lab_bridges "$sw" br0 br1
    lab_wire "$sw" "$tool" t0 pt0 br0
    lab_wire "$sw" "$tool" t1 pt1 br1
    lab_wire "$sw" "$a" a0 pa0 br0
    [[ -z "$b" ]] || lab_wire "$sw" "$b" b0 pb0 br0
    lab_wire "$sw" "$c" c0 pc0 br1
    ip -n "$tool" addr add 10.71.1.1/24 dev t0
    ip -n "$tool" addr add 10.72.1.1/24 dev t1
    ip -n "$a" addr add 10.71.1.10/24 dev a0
    ip -n "$c" addr add 10.72.1.10/24 dev c0
}
