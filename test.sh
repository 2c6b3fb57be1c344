#!/usr/bin/env bash
# Installs what is missing, checks that the C++ files keep the style of
# .clang-format, builds the programmer and its tests three times
# (plain, with AddressSanitizer and UndefinedBehaviorSanitizer, and with Clang,
# the other compiler a packager may take) and runs every test through CTest;
# then builds the programs alone, as Debian builds them, into the Debian
# package and checks it.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh --test

echo "== format"
./tools/format.sh --check

jobs=$(nproc)
# Leaks inside the system's own libraries (fontconfig, Qt's plugins) are not ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
for variant in plain asan clang; do
    dir=build/$variant
    options=(-DTARVIK_SANITIZE=OFF)
    case $variant in
    asan) options=(-DTARVIK_SANITIZE=ON) ;;
    clang) options+=(-DCMAKE_CXX_COMPILER=clang++) ;;
    esac
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug "${options[@]}" -DTARVIK_WARNINGS_AS_ERRORS=ON > /dev/null
    cmake --build "$dir" -j "$jobs"
    echo "== tests: $variant build"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

echo "== package"
# The README's recipe for the Debian package, all but its last line, which
# installs it: the package check installs it itself.
recipe=$(awk '/^\*\*The Debian package\*\*/ { found = 1 }
              found && /^```/ { fences++; next }
              found && fences == 1' README.md)
if [ "${recipe##*$'\n'}" != 'sudo apt install ./build/package/tarvik-programmer_*.deb' ]; then
    echo "FAIL: the README's package recipe does not end in the install of build/package's package" >&2
    exit 1
fi
bash -euo pipefail -c "${recipe%$'\n'*}"
dir=build/package
for test_package in GTest Qt6Test; do
    if grep -q "^${test_package}_DIR" "$dir/CMakeCache.txt"; then
        echo "FAIL: the build without tests looked for $test_package" >&2
        exit 1
    fi
done
tests/dist/package_test.sh "$dir" tests/dist/installed-files.txt tests/dist/package-only-files.txt
