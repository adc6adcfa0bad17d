#!/bin/sh
# Runs one test program on a session bus of its own with a keyring of its own, so test programs
# that run side by side never see each other's secrets or bus names. A test that points the session
# bus at nothing on purpose runs the program as it is. Without dbus-run-session or
# gnome-keyring-daemon it refuses: a test on the caller's own bus would read and write the caller's
# secrets. QUILLET_TEST_CALLER_BUS=1 runs it on the caller's bus all the same, on purpose.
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
refuse() {
    echo "run-test.sh: $1; not running $(basename "$2") on the caller's session bus" \
        "(scripts/install-deps.sh installs the tools; QUILLET_TEST_CALLER_BUS=1 runs it there on purpose)" >&2
    exit 1
}
if [ "${QUILLET_TEST_CALLER_BUS:-}" = 1 ]; then
    exec "$@"
fi
for tool in dbus-run-session gnome-keyring-daemon; do
    command -v "$tool" >/dev/null 2>&1 || refuse "$tool is missing" "$1"
done

private=$(mktemp -d "${TMPDIR:-/tmp}/quillet-test-bus.XXXXXX") || refuse "no folder for a private bus" "$1"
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
