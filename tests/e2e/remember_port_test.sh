#!/usr/bin/env bash
# The simulated dialer's port remembered into a store as ./run.sh does it is
# the port the programmer starts with: send without --port programs that
# dialer. Remembering again replaces the values, keeping the dialer's entry,
# in a store with CR LF line ends as in one with LF.
# usage: remember_port_test.sh PROGRAMMER DIALER_SIM REMEMBER_PORT CONFIGURATION
set -euo pipefail
programmer=$1 sim=$2 remember=$3 configuration=$4
source "$(dirname "$0")/../dist/common.sh"

work=$(mktemp -d)
# The units send records go to an archive of the test's own.
export XDG_DATA_HOME=$work/data
dialer=
cleanup() {
    if [ -n "$dialer" ]; then
        # It takes its entry out of the store as it ends.
        kill "$dialer" 2> /dev/null || true
        wait "$dialer" || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
registry=$work/registry.reg
# There before the simulated dialer's shell opens it, so that the first look
# at it does not fail.
: > "$work/said"
"$sim" --registry "$registry" > "$work/said" &
dialer=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's/^tarvik-dialer-sim: dialer on \([^ ]*\) .*/\1/p' "$work/said")
    [ -n "$port" ] && break
    kill -0 $dialer 2> /dev/null || fail "the simulated dialer ended: $(cat "$work/said")"
    sleep 0.1
done
[ -n "$port" ] || fail "the simulated dialer did not say its port"

ports=$(headless "$programmer" ports --registry "$registry")
"$remember" "$programmer" "$registry" "${ports%%$'\n'*}"
sed -i 's/$/\r/' "$registry"
"$remember" "$programmer" "$registry" "$port"
store=$(cat "$registry")
[ "$(grep -c '^"COM"=' <<< "$store")" = 1 ] || fail "the store holds other than one COM: $store"
[ "$(grep -ci '^\[HKEY_LOCAL_MACHINE\\Software\\Kestrin\]' <<< "$store")" = 1 ] ||
    fail "the store holds other than one programmer's key: $store"
grep -qF "\"$port\"" <<< "$(sed -n '/SERIALCOMM/,/^$/p' <<< "$store")" ||
    fail "the dialer's entry is gone: $store"

# A wrong port is given up on after a few seconds instead of waited on.
headless "$programmer" send "$configuration" --registry "$registry" --answer-timeout 5 \
    < /dev/null > "$work/sent" 2>&1 ||
    fail "send without --port did not program the dialer on $port: $(cat "$work/sent")"
echo "remember port: all checks passed"
