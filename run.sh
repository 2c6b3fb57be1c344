#!/usr/bin/env bash
# Installs what is missing, builds the programmer (without its tests) and
# starts its window on the user's display, with the simulated dialer beside
# it: its port is in the port list, so Send programs it. The dialer prints
# what it received when the window is closed (and whenever it gets SIGUSR1).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

dir=build/run
# A build run from the source tree keeps its settings store in its build folder.
registry="$PWD/$dir/registry.reg"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTARVIK_REGISTRY_PATH="$registry" > /dev/null
cmake --build "$dir" -j "$(nproc)" --target tarvik-programmer dialer-sim

"$dir/tools/dialer-sim/tarvik-dialer-sim" --registry "$registry" --dump &
dialer=$!
trap 'kill -INT "$dialer" 2> /dev/null || true; wait "$dialer" || true' EXIT
# The dialer lists its port in the store before it says where it is.
for _ in $(seq 50); do
    grep -q 'DialerSim' "$registry" 2> /dev/null && break
    kill -0 "$dialer" 2> /dev/null || exit 1
    sleep 0.1
done

"$dir/app/tarvik-programmer" "$@"
