#!/usr/bin/env bash
# Installs what is missing, builds the programmer and its tests twice (plain,
# and with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test
# through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

jobs=$(nproc)
# Leaks inside the system's own libraries (fontconfig, Qt's plugins) are not ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
for variant in plain asan; do
    dir=build/$variant
    sanitize=OFF
    [ "$variant" = asan ] && sanitize=ON
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=$sanitize -DTARVIK_WARNINGS_AS_ERRORS=ON > /dev/null
    cmake --build "$dir" -j "$jobs"
    echo "== tests: $variant build"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
