#!/usr/bin/env bash
# Lists the programmer's own functions that starting the window runs, for the
# linker script made from cmake/windowstart.ld.in to lay out together, ahead
# of the rest of the programmer's code. Builds the start-up probe
# (bench/startup_probe: the programmer's real main, which ends once the
# window is drawn and waits for the user) without that layout, once with the
# Release flags and once with the Debian package's, runs each under
# callgrind, offscreen, and writes the symbols of the functions they ran in
# their own code, sorted, to cmake/windowstart-functions.txt.
#
# Run it after changing what the window's start runs. A function the list
# lacks runs as before, from the rest of its object's code laid out after the
# listed functions, only with more of the program's pages brought into memory.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in valgrind nm dpkg-buildflags; do
    if ! command -v "$tool" > /dev/null; then
        echo "$0: $tool is missing (packages valgrind, binutils, dpkg-dev)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Builds the probe into $work/NAME with the CMake arguments given.
build_probe() {
    local name=$1
    shift
    if ! { cmake -S . -B "$work/$name" -DTARVIK_WINDOW_START_LAYOUT=OFF "$@" &&
        cmake --build "$work/$name" -j "$(nproc)" --target startup_probe; } > "$work/$name.log" 2>&1; then
        cat "$work/$name.log" >&2
        exit 1
    fi
}

# Profiles one start of the probe PROBE on the settings store in $work/store.
profile_start() {
    # A home of its own, so that the start reads none of this user's settings.
    if ! HOME=$work XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen \
        valgrind --tool=callgrind --callgrind-out-file="$work/run.%p" \
        "$1" --registry "$work/store/registry.reg" > /dev/null 2> "$work/valgrind.log"; then
        cat "$work/valgrind.log" >&2
        exit 1
    fi
}

# Writes the symbols of the functions the probe PROBE ran, one per line, in
# three starts: the first, which makes the settings store; a later one, which
# reads it; and one with a port remembered in it, where there is a port.
functions_run() {
    local probe=$1 port
    rm -rf "$work"/run.* "$work/store"
    mkdir "$work/store"
    profile_start "$probe"
    profile_start "$probe"
    # The list whole, then its first line: a pipe cut short would stop the
    # programmer's output midway.
    port=$("$probe" ports --registry "$work/store/registry.reg")
    port=${port%%$'\n'*}
    if [ -n "$port" ]; then
        tools/remember-port.sh "$probe" "$work/store/registry.reg" "$port"
        profile_start "$probe"
    fi
    # Callgrind names each object and function in full once, then by its
    # number alone ("ob=(3) /path", later "ob=(3)"; the same for fn, and for
    # the cob and cfn of calls), a function as nm demangles it; a function
    # entered again within its own call is marked 'N.
    awk -v probe="$probe" '
        function number(line) { line = substr(line, index(line, "(") + 1); return substr(line, 1, index(line, ")") - 1) }
        function name(line) { return substr(line, index(line, ")") + 2) }
        FNR == 1 { split("", object); split("", function_) }
        /^c?ob=\(/ { n = number($0); if (name($0) != "") object[n] = name($0); if ($0 ~ /^ob=/) current = object[n]; next }
        /^c?fn=\(/ { n = number($0); if (name($0) != "") function_[n] = name($0); if ($0 ~ /^fn=/ && current == probe) print function_[n] }
    ' "$work"/run.* | sed -E "s/'[0-9]+\$//" | sort -u > "$work/ran"
    # Their symbols, from nm's plain and demangled listings side by side
    # (address, type, then the name from the 20th column).
    paste -d '\t' <(nm -p --defined-only "$probe") <(nm -p -C --defined-only "$probe") |
        awk -F'\t' 'NR == FNR { ran[$0] = 1; next }
                    { split($1, plain, " "); name = substr($2, 20) }
                    plain[2] ~ /^[tTwW]$/ && name in ran { print plain[3] }' "$work/ran" -
}

build_probe release -DCMAKE_BUILD_TYPE=Release
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
build_probe package -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
{
    echo "# The programmer's own functions that starting the window runs, by symbol,"
    echo "# listed by tools/window-start-functions.sh; cmake/windowstart.ld.in lays"
    echo "# them out ahead of the rest of the programmer's code."
    for build in release package; do
        functions_run "$(realpath "$work/$build/bench/startup_probe")"
    done | sort -u
} > "$work/functions"
mv "$work/functions" cmake/windowstart-functions.txt
echo "cmake/windowstart-functions.txt: $(grep -vc '^#' cmake/windowstart-functions.txt) functions"
