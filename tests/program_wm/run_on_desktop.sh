#!/usr/bin/env bash
# Runs a test program on a virtual X server of its own with a window manager
# (fluxbox) and the system tray of its toolbar, as on a user's desktop:
#   run_on_desktop.sh PROGRAM [ARGUMENTS...]
# The server picks a free display number itself and says which, so several
# such runs go side by side. Without the server or the window manager the
# program runs without a display, and its tests skip and say why.
set -u

program=$1
shift
if ! command -v Xvfb >/dev/null || ! command -v fluxbox >/dev/null \
    || ! command -v xauth >/dev/null || ! command -v xprop >/dev/null; then
    echo "run_on_desktop.sh: Xvfb, xauth, xprop or fluxbox is missing" \
        "(tools/install-deps.sh installs them)" >&2
    unset DISPLAY
    exec "$program" "$@"
fi

work=$(mktemp -d)
server=""
manager=""
finish() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# The server takes every cookie of its file, whatever display it names.
cookie=$(mcookie)

# The window manager with its toolbar and tray, one workspace and the buttons
# of its title bars as the tests click them. Its wallpaper setter is a
# stand-in that does nothing: the real one opens a message box when no
# wallpaper program is installed.
mkdir -p "$work/home" "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/fbsetbg"
chmod +x "$work/bin/fbsetbg"
cat >"$work/init" <<INIT
session.screen0.toolbar.visible: true
session.screen0.toolbar.tools: iconbar, systemtray, clock
session.screen0.toolbar.placement: BottomCenter
session.screen0.workspaces: 1
session.titlebar.left: Stick
session.titlebar.right: Minimize Maximize Close
INIT

# A server and its window manager; false when either did not start. Other
# tests start servers and programs at the same moment, and on a busy machine
# a window manager has been seen failing to reach its new server.
start_desktop() {
    rm -f "$work/server.auth" "$work/client.auth" "$work/display"
    touch "$work/server.auth" "$work/client.auth"
    xauth -q -f "$work/server.auth" add :0 . "$cookie"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -auth "$work/server.auth" \
        >"$work/server.log" 2>&1 &
    server=$!
    exec 3>&-
    for _ in $(seq 300); do
        [ -s "$work/display" ] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    number=$(head -n 1 "$work/display")
    if [ -z "$number" ]; then
        echo "run_on_desktop.sh: the virtual X server did not start:" >&2
        cat "$work/server.log" >&2
        return 1
    fi
    export DISPLAY=":$number"
    export XAUTHORITY="$work/client.auth"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"

    HOME="$work/home" PATH="$work/bin:$PATH" fluxbox -rc "$work/init" >"$work/manager.log" 2>&1 &
    manager=$!
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        kill -0 "$manager" 2>/dev/null || break
        sleep 0.1
    done
    if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        echo "run_on_desktop.sh: the window manager did not start:" >&2
        cat "$work/manager.log" >&2
        return 1
    fi
}

# Three tries, each on a fresh server.
started=""
for _ in 1 2 3; do
    if start_desktop; then
        started=yes
        break
    fi
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    manager=""
    server=""
done
if [ -z "$started" ]; then
    echo "run_on_desktop.sh: no desktop after three tries" >&2
    exit 1
fi

"$program" "$@"
