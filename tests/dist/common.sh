# What the install and package checks share; sourced, not run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a program as it runs with no display at all.
headless() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"
}

# A value of the CMake cache of the build folder $build.
cached() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
