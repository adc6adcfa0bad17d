#!/bin/sh
# Runs a command on an X server of its own (Xvfb, 1280x800) with openbox managing its windows, as
# a desktop does: a window manager may place, move and stack what it maps. The command finds the
# display in QUILLET_X11_DISPLAY, QUILLET_WINDOW_MANAGER=openbox and openbox's process in
# QUILLET_WINDOW_MANAGER_PID (a test may stop it for a moment, as a busy machine holds it). Without
# Xvfb or openbox the command runs as it is (its tests then skip).
#
#   tests/support/with-openbox.sh command [arguments...]
set -u
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1 || ! command -v xprop >/dev/null 2>&1; then
    exec "$@"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-openbox.XXXXXX") || exec "$@"
xvfb=""
wm=""
cleanup() {
    [ -n "$wm" ] && kill -CONT "$wm" 2>/dev/null && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r display <"$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

# openbox's own configuration, so the user's settings never reach the test.
cat >"$work/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
EOF
XDG_CONFIG_HOME="$work" openbox --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
wm=$!
# Ready once openbox names itself on the root window (never a fixed sleep).
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 "$wm" 2>/dev/null; then
        echo "openbox did not start" >&2
        cat "$work/openbox.log" >&2
        exit 1
    fi
    sleep 0.05
done

export QUILLET_X11_DISPLAY="$DISPLAY" QUILLET_WINDOW_MANAGER=openbox QUILLET_WINDOW_MANAGER_PID="$wm"
unset DISPLAY
status=0
"$@" || status=$?
exit $status
