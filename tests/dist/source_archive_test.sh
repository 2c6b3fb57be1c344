#!/usr/bin/env bash
# Makes the source archive of a copy of the sources kept under a folder named
# build, with its build folder inside it, as a packager's build machine may
# have them: the archive holds the sources, and neither the build folder nor
# the repository.
# usage: source_archive_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
source "$(dirname "$0")/common.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/build/tarvik
mkdir -p "$copy"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
mkdir "$copy/.git"
touch "$copy/.git/HEAD"
cmake -S "$copy" -B "$copy/build/source" -DBUILD_TESTING=OFF > /dev/null
(cd "$copy/build/source" && cpack --config CPackSourceConfig.cmake > /dev/null)
archives=("$copy"/build/source/*.tar.gz)
[ -f "${archives[0]}" ] || fail "cpack made no source archive"
entries=$(tar -tzf "${archives[0]}")
grep -q '^[^/]*/CMakeLists.txt$' <<< "$entries" ||
    fail "the source archive lacks CMakeLists.txt: $entries"
grep -q '^[^/]*/core/' <<< "$entries" || fail "the source archive lacks core/: $entries"
if grep -E '^[^/]*/(build|[.]git)/' <<< "$entries"; then
    fail "the source archive holds the build folder or the repository"
fi
echo "source archive: all checks passed"
