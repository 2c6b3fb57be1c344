#!/usr/bin/env bash
# Installs what is missing, builds the programmer (without its tests) and
# starts its window on the user's display, with the simulated dialer beside
# it: its port is in the port list and remembered as the chosen one, so the
# window starts with it selected and Send programs it. The dialer prints what
# it received when the window is closed (and whenever it gets SIGUSR1).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

dir=build/run
# A build run from the source tree keeps its settings store in its build folder.
registry="$PWD/$dir/registry.reg"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTARVIK_REGISTRY_PATH="$registry" > /dev/null
cmake --build "$dir" -j "$(nproc)" --target tarvik-programmer dialer-sim

programmer=$dir/app/tarvik-programmer
said=$(mktemp)
"$dir/tools/dialer-sim/tarvik-dialer-sim" --registry "$registry" --dump > >(tee "$said") &
dialer=$!
trap 'kill -INT "$dialer" 2> /dev/null || true; wait "$dialer" || true; rm -f "$said"' EXIT
# The dialer lists its port in the store before it says where it is:
# "tarvik-dialer-sim: dialer on /dev/pts/N (listed in ...)".
port=
for _ in $(seq 50); do
    port=$(sed -n 's/^tarvik-dialer-sim: dialer on \([^ ]*\) .*/\1/p' "$said")
    [ -n "$port" ] && break
    kill -0 "$dialer" 2> /dev/null || exit 1
    sleep 0.1
done
[ -n "$port" ] || { echo "run.sh: the simulated dialer did not say its port" >&2; exit 1; }
./tools/remember-port.sh "$programmer" "$registry" "$port"

"$programmer" "$@"
