#!/bin/sh
# Runs one test program on a session bus of its own with a keyring of its own, so test programs
# that run side by side never see each other's secrets or bus names. A test that points the session
# bus at nothing on purpose, or a machine without the tools, runs the program as it is.
# The server information loader of a test fetches only from loopback, unless the test points it at
# its own test server.
export QUILLET_INFO_BASES="${QUILLET_INFO_BASES:-http://127.0.0.1:9,http://127.0.0.1:9}"
# Test programs side by side publish on one DNS-SD daemon, and the names they publish hold the
# host name: as root each gets a host name of its own, so their names never clash.
if [ -z "${QUILLET_OWN_HOSTNAME:-}" ] && [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1; then
    export QUILLET_OWN_HOSTNAME=1
    exec unshare --uts sh -c 'hostname "$(hostname | cut -c1-40)-t$$" && exec "$0" "$@"' "$0" "$@"
fi
case "${DBUS_SESSION_BUS_ADDRESS:-}" in
*/nonexistent/*) exec "$@" ;;
esac
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    exec "$@"
fi

private=$(mktemp -d "${TMPDIR:-/tmp}/quillet-test-bus.XXXXXX") || exec "$@"
mkdir -p "$private/run" "$private/data"
chmod 700 "$private/run"
export XDG_RUNTIME_DIR="$private/run" XDG_DATA_HOME="$private/data"

# The program keeps its own XDG folders (the test home); only the keyring's are private here.
exec dbus-run-session -- sh -c '
    eval "$(printf throwaway | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
    export GNOME_KEYRING_CONTROL
    status=0
    "$@" || status=$?
    [ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null
    rm -rf "$0"
    exit $status
' "$private" "$@"
