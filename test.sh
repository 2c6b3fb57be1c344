#!/usr/bin/env bash
# Installs what is missing, builds the programmer and its tests twice (plain,
# and with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test
# through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

jobs=$(nproc)
for variant in plain asan; do
    dir=build/$variant
    sanitize=OFF
    [ "$variant" = asan ] && sanitize=ON
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=$sanitize > /dev/null
    cmake --build "$dir" -j "$jobs"
    echo "== tests: $variant build"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
