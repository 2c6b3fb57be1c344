#!/usr/bin/env bash
# Runs a command on a screen of its own (Xvfb, 1920 x 1080) with a session
# bus and the accessibility bus, as a screen reader finds them on a desktop.
# Without Xvfb, a session bus, at-spi2-core or Python's pyatspi the command
# is skipped (exit status 77), saying what is missing.
# usage: atspi_session.sh COMMAND [ARGUMENT...]
set -euo pipefail

launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-run-session "$launcher" /usr/bin/python3; do
    if ! command -v "$tool" > /dev/null; then
        echo "skipped: $tool is missing (tools/install-deps.sh --test installs it)"
        exit 77
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2> /dev/null; then
    echo "skipped: Python's pyatspi is missing (tools/install-deps.sh --test installs it)"
    exit 77
fi

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb names the display it took once it is ready for clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
export XDG_RUNTIME_DIR="$work" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb

dbus-run-session -- bash -c '
    "$0" --launch-immediately & bus=$!
    status=0
    "$@" || status=$?
    kill "$bus" 2> /dev/null || true
    exit "$status"' "$launcher" "$@" 2> >(grep -v "Failed to set fd limit" >&2)
