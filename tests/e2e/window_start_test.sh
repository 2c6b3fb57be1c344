#!/usr/bin/env bash
# The programmer's own start, through its main, draws the window's first frame
# and comes to wait for the user: with the machine's font configuration, and
# with one that fontconfig cannot read or that lists no fonts, which the font
# configuration read while the application starts meets as Qt would.
# usage: window_start_test.sh STARTUP_PROBE
# (the programmer's main with a reporter of its first frame, which ends it
# once it waits for the user)
set -euo pipefail
probe=$1
source "$(dirname "$0")/../dist/common.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' > "$work/nofonts.conf"

for config in "" "$work/missing.conf" "$work/nofonts.conf"; do
    said=$work/said
    status=0
    env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" ${config:+FONTCONFIG_FILE="$config"} \
        timeout 60 "$probe" --registry "$work/registry.reg" > "$said" 2> "$work/errors" || status=$?
    [ "$status" -eq 0 ] || fail "start with '${config:-the machine's fonts}' ended with $status: $(cat "$work/errors")"
    drawn=$(grep -c '^drawn ' "$said" || true)
    idle=$(grep -c '^idle peak ' "$said" || true)
    [ "$drawn" -eq 1 ] && [ "$idle" -eq 1 ] ||
        fail "start with '${config:-the machine's fonts}' said: $(cat "$said")"
done
echo "the window starts and waits, whatever the font configuration"
