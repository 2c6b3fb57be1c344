#!/usr/bin/env bash
# Installs what is missing, builds the programmer and starts its window on the
# user's display.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

dir=build/run
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$dir" -j "$(nproc)" --target tarvik-programmer
exec "$dir/app/tarvik-programmer" "$@"
