#!/bin/sh
# Runs a command with DNS-SD of its own: a network namespace of its own (the two addresses of
# scripts/test-env.sh on a veth pair), a system bus of its own and an empty /run/avahi-daemon, where
# the command starts, stops and starts again an avahi-daemon with the configuration named in
# QUILLET_OWN_AVAHI_CONF (QuilletTest::AvahiDaemon does); with QUILLET_OWN_DNSSD_IPV6_ONLY set, the
# pair has IPv6 addresses only and the daemon speaks IPv6 alone; a second computer's namespace, bus
# and daemon may come beside it (QuilletTest::SecondComputer, which takes qv1 there). A test that
# stops its daemon so leaves the test environment's daemon, and the tests that use it beside this
# one, alone. Needs root (as inside scripts/test-env.sh). At the end every process left in the
# namespace, all started here, is stopped by its process id.
#
#   tests/support/own-dnssd.sh command [arguments...]
set -eu
. "$(dirname "$0")/private-services.sh"
if [ -z "${QUILLET_OWN_DNSSD:-}" ]; then
    export QUILLET_OWN_DNSSD=1
    exec unshare --net --mount --propagation private "$0" "$@"
fi

own_netns=
work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-own-dnssd.XXXXXX")
cleanup() {
    set +e
    # A second computer's namespace (QuilletTest::SecondComputer) and what still runs there, once
    # the names are this run's own.
    if [ -n "$own_netns" ]; then
        for name in $(ip netns list 2>/dev/null | sed -n 's/^\(quillet-second-[0-9]*\).*/\1/p'); do
            for pid in $(ip netns pids "$name" 2>/dev/null); do
                kill "$pid" 2>/dev/null
            done
            ip netns delete "$name" 2>/dev/null
        done
    fi
    own=$(readlink /proc/$$/ns/net)
    for entry in /proc/[0-9]*; do
        pid=${entry#/proc/}
        [ "$pid" = "$$" ] && continue
        [ "$(readlink "$entry/ns/net" 2>/dev/null)" = "$own" ] && kill "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up
ip link add qv0 type veth peer name qv1
if [ -n "${QUILLET_OWN_DNSSD_IPV6_ONLY:-}" ]; then
    # A network that gives no IPv4 address: IPv6 alone between the two ends, and DNS-SD over it.
    ip addr add fd50::1/64 dev qv0 nodad
    ip addr add fd50::2/64 dev qv1 nodad
else
    ip addr add 10.250.0.1/24 dev qv0
    ip addr add 10.250.0.2/24 dev qv1
fi
ip link set qv0 up
ip link set qv1 up

mkdir -p /run/avahi-daemon
mount -t tmpfs -o mode=0755 quillet-own-avahi /run/avahi-daemon
# Namespace names of its own: runs side by side share /run, and each one's clean-up deletes the
# second computers it lists, so none may list another's.
mkdir -p /run/netns
mount -t tmpfs -o mode=0755 quillet-own-netns /run/netns
own_netns=1

write_private_service_configs "$work"
if [ -n "${QUILLET_OWN_DNSSD_IPV6_ONLY:-}" ]; then
    sed -i 's/^use-ipv4=yes$/use-ipv4=no/; s/^use-ipv6=no$/use-ipv6=yes/' "$work/avahi.conf"
fi
dbus-daemon --config-file="$work/system-bus.conf" --fork >/dev/null
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"

export QUILLET_OWN_AVAHI_CONF="$work/avahi.conf"

status=0
"$@" || status=$?
exit $status
