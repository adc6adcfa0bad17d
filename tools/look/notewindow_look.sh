#!/usr/bin/env bash
# Looks at real note windows on an X server: starts quillet under Xvfb (1280x800x24, no window
# manager, a patterned root) with prepared notes, once without a compositor (the hard-edged mask)
# and once with xcompmgr (per-pixel alpha), screenshots the root each time and checks that a cut
# corner of a note shows the root pattern while the inside of its face does not.
#
#   tools/look/notewindow_look.sh <build folder> [screenshot folder]
#
# Needs: Xvfb, xsetroot (x11-xserver-utils), xcompmgr, import and convert (imagemagick), xwininfo.
set -euo pipefail

build=$(cd "${1:?usage: notewindow_look.sh <build folder> [screenshot folder]}" && pwd)
out=${2:-$build/look}
program=$build/src/quillet
[ -x "$program" ] || program=$build/quillet
[ -x "$program" ] || { echo "no quillet program in $build" >&2; exit 2; }
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# ---- the X server ----
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <&"$fd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
xsetroot -mod 8 8 -fg '#2a6f97' -bg '#f2e8cf'

# ---- the notes ----
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_DOCUMENTS_DIR=$work/home/Documents
mkdir -p "$HOME/Documents" "$HOME/Desktop" "$XDG_CONFIG_HOME"
printf 'attached\n' >"$HOME/Documents/plan.txt"
b64() { printf '%s' "$1" | base64 -w0; }
note() { # id theme left top message extra-attributes
    printf '<note id="%s" from="Look" message="%s" theme="%s" category="Default" origin="H" type="0" coordinates="%s,%s,180,0" %s/>\n' \
        "$1" "$(b64 "$5")" "$2" "$3" "$4" "$6"
}
files=$(b64 "$HOME/Documents/plan.txt")
{
    echo '<?xml version="1.0" encoding="UTF-8"?><root><notes>'
    note 1000000000001 Default 60 60 $'Aqua note\nsecond line\nthird line' ''
    note 1000000000002 Notepaper 300 60 $'Notepaper\nruled lines' ''
    note 1000000000003 Glass 540 60 $'Glass note\nsee-through' ''
    note 1000000000004 Paper 780 60 $'Paper note\nwith grain' ''
    note 1000000000005 Empty 1020 60 $'Empty note\nonly text' ''
    note 1000000000006 Default 60 420 $'Collapsed note title' 'collapsed="True"'
    note 1000000000007 Ocean 300 420 $'Locked and unread' 'locked="True" isnew="True"'
    note 1000000000008 Lime 540 420 $'With a file' "files=\"$files\""
    note 1000000000009 Sunset 780 420 $'Ringing alarm' 'alarmactive="True" alarmdate="2001-01-01 00:00:00" alarmanimation="3"'
    note 1000000000010 'Emboss Sand' 1020 420 $'Emboss Sand\nsee-through sheet' ''
    note 1000000000011 Sunset 600 230 $'Under the options sheet' ''
    echo '</notes></root>'
} >"$HOME/Documents/Quillets"

# The notes stand where they are written: their layer is a free one.
mkdir -p "$XDG_CONFIG_HOME/Quillet3"
echo '<layers><layer description="Default" screen="0" type="3" sort="0" coordleft="0" coordtop="0" coordwidth="1280" coordheight="800" betweenhor="0" betweenver="0" sortfilltype="V"/></layers>' \
    >"$XDG_CONFIG_HOME/Quillet3/QuilletLayers"

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# ---- one run ----
shoot() { # name [program arguments...]
    local name=$1
    shift
    local notes=11
    [ $# -eq 0 ] || notes=12 # the command makes one more
    import -window root "$out/$name-background.png"
    # In a session of its own, so the program and its bus end together; with an unlocked keyring
    # there, as on a desktop, since one only activated by the bus never answers.
    QT_QPA_PLATFORM=xcb setsid dbus-run-session -- bash -c '
        eval "$(printf look | gnome-keyring-daemon --unlock --components=secrets)"
        exec "$@"' look-session "$program" "$@" >"$work/$name.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    # Wait until the notes are on the screen (every note window is titled "Note, ...").
    local tries=0
    until [ "$(xwininfo -root -tree 2>/dev/null | grep -c '"Note, ')" -ge "$notes" ]; do
        tries=$((tries + 1))
        [ $tries -lt 1200 ] || { echo "$name: the notes did not appear" >&2; cat "$work/$name.log" >&2; exit 1; }
        sleep 0.1
    done
    # Wait until the first note has painted its face.
    tries=0
    until import -window root "$out/$name.png" &&
        [ "$(pixel "$out/$name.png" 150 95)" != "$(pixel "$out/$name-background.png" 150 95)" ]; do
        tries=$((tries + 1))
        [ $tries -lt 100 ] || break
        sleep 0.1
    done
    sleep 1.5 # the alarm's first check comes a second after the window shows
    import -window root "$out/$name.png"
    # The options sheet of a new note (438 x 680 under its menu bar), where one is open.
    sheet=$(xwininfo -root -tree 2>/dev/null | grep -m1 -o -E ' 438x(6[89][0-9]|7[0-9][0-9])\+[0-9]+\+[0-9]+' || true)
    kill -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    until [ "$(xwininfo -root -tree 2>/dev/null | grep -c '"Note, ')" -eq 0 ]; do sleep 0.1; done

    # The Aqua note at (60, 60): its rounded corner is cut, its inside is face. The root's pattern
    # repeats every 8 pixels, so (5, 5) and (6, 7), away from every note, show what the root
    # shows at the corner (61, 61) and at the inside point (150, 95).
    local corner inside root_corner root_inside
    corner=$(pixel "$out/$name.png" 61 61)
    root_corner=$(pixel "$out/$name.png" 5 5)
    inside=$(pixel "$out/$name.png" 150 95)
    root_inside=$(pixel "$out/$name.png" 6 7)
    echo "$name: corner $corner (root $root_corner), inside $inside (root $root_inside)"
    [ "$corner" = "$root_corner" ] || { echo "$name: the cut corner does not show the root" >&2; exit 1; }
    [ "$inside" != "$root_inside" ] || { echo "$name: the face does not cover the root" >&2; exit 1; }
}

shoot masked
xcompmgr -n >"$work/xcompmgr.log" 2>&1 &
pids+=($!)
# xcompmgr takes the compositing selection as it starts; give it a moment, then check it still runs.
sleep 0.5
kill -0 "${pids[-1]}" 2>/dev/null || { echo "xcompmgr did not start" >&2; cat "$work/xcompmgr.log" >&2; exit 1; }
shoot composited

# The options sheet of a new note over the notes, with the compositor: its ground may let the
# desktop through, its text area not: the empty text area is one colour all over, also where a
# note lies beneath it.
# No tray here: without the tray icon start-up asks nothing, and the command runs at its end.
sed -i 's|<menubariconshow>True</menubariconshow>|<menubariconshow>False</menubariconshow>|' \
    "$XDG_CONFIG_HOME/Quillet3/QuilletPrefs"
shoot options --action new-desktop-note
[ -n "$sheet" ] || { echo "options: no options sheet appeared" >&2; exit 1; }
sx=$(echo "$sheet" | cut -d+ -f2)
# The controls keep their places below the menu bar.
sy=$(( $(echo "$sheet" | cut -d+ -f3) + $(echo "$sheet" | cut -d+ -f1 | cut -dx -f2) - 680 ))
colours=$(for dx in 70 150 230 310 390; do for dy in 130 180 230; do
    pixel "$out/options.png" $((sx + dx)) $((sy + dy)); echo; done; done | sort -u | grep -c .)
echo "options: sheet at +$sx+$sy, text area colours $colours"
[ "$colours" -eq 1 ] || { echo "options: the notes show through the text area" >&2; exit 1; }
echo "screenshots in $out"
