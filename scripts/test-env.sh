#!/usr/bin/env bash
# Runs a command inside Quillet's private test environment: its own network namespace (nothing
# leaves the machine), its own system D-Bus with an avahi-daemon for DNS-SD, and a private session
# bus with an unlocked gnome-keyring for secrets. Everything started here is stopped by process id
# when the command ends, also when it fails.
set -euo pipefail
. "$(dirname "$0")/../tests/support/private-services.sh"

if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E "$0" "$@"
fi

# avahi-daemon keeps its pid file and socket in /run/avahi-daemon and refuses to start when another
# one runs there: give each run a private mount namespace with its own empty folder, so runs side
# by side do not meet.
if [ -z "${QUILLET_TEST_ENV_PRIVATE_RUN:-}" ]; then
    export QUILLET_TEST_ENV_PRIVATE_RUN=1
    exec unshare --mount --propagation private "$0" "$@"
fi
mkdir -p /run/avahi-daemon
mount -t tmpfs -o mode=0755 quillet-avahi /run/avahi-daemon
# The same for sshd's folder, which the phone tests' sshd needs and removes again when it made it.
mkdir -p /run/sshd
mount -t tmpfs -o mode=0755 quillet-sshd /run/sshd

ns="quillet-test-$$"
work=$(mktemp -d /tmp/quillet-test-env.XXXXXX)
pids=()

cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    ip netns delete "$ns" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$ns"
ip netns exec "$ns" ip link set lo up
ip netns exec "$ns" ip link add qv0 type veth peer name qv1
ip netns exec "$ns" ip addr add 10.250.0.1/24 dev qv0
ip netns exec "$ns" ip addr add 10.250.0.2/24 dev qv1
ip netns exec "$ns" ip link set qv0 up
ip netns exec "$ns" ip link set qv1 up

# A system bus of our own, on a socket of our own, so a system bus of the machine is left alone.
write_private_service_configs "$work"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"
pids+=("$(ip netns exec "$ns" dbus-daemon --config-file="$work/system-bus.conf" --fork --print-pid)")

ip netns exec "$ns" avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits \
    >"$work/avahi.log" 2>&1 &
pids+=("$!")
# Wait until the daemon answers on the bus (never a fixed sleep).
for _ in $(seq 1 100); do
    if ip netns exec "$ns" avahi-browse -at -p >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

# An X server for the tests that need a real display (global hot key, system tray). The other
# tests keep the offscreen platform.
display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=$n
        break
    fi
done
if [ -n "$display" ] && command -v Xvfb >/dev/null; then
    ip netns exec "$ns" Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=("$!")
    for _ in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        sleep 0.1
    done
    [ -e "/tmp/.X11-unix/X$display" ] && export QUILLET_X11_DISPLAY=":$display"
fi

export QUILLET_TEST_ENV=1
# The keyring keeps its files in a folder of this run: by default every run's daemon would share the
# user's login keyring file, and daemons side by side rewriting it left items a search still lists
# but no call can delete ("Object does not exist").
mkdir -p "$work/keyring-data"
export QUILLET_TEST_KEYRING_DATA="$work/keyring-data"
ip netns exec "$ns" dbus-run-session -- bash -c '
    eval "$(printf throwaway | XDG_DATA_HOME="$QUILLET_TEST_KEYRING_DATA" gnome-keyring-daemon --unlock --components=secrets)"
    export GNOME_KEYRING_CONTROL
    status=0
    "$@" || status=$?
    [ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null
    exit $status
' quillet-test-env "$@"
