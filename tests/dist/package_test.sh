#!/usr/bin/env bash
# Checks the Debian package that cpack made in a build folder: lintian finds
# no error, it holds exactly the expected files (those of every install and
# the package's own), its dependencies are the computed ones and the window's
# font. As root, it is then installed, removed and purged: the settings store's
# folder is made group dialout, setgid and sticky on install, whenever it is
# missing on a reinstall, kept as the administrator set it otherwise, kept
# with the remembered port on remove and taken away on purge.
# usage: package_test.sh BUILD_DIR EXPECTED_FILES PACKAGE_ONLY_FILES
set -euo pipefail
build=$(realpath "$1") expected=$(realpath "$2") package_only=$(realpath "$3")
source "$(dirname "$0")/common.sh"
package=tarvik-programmer
version=$(cached CMAKE_PROJECT_VERSION)

arch=$(dpkg --print-architecture)
deb=$build/${package}_${version}_$arch.deb
[ -f "$deb" ] || fail "cpack made no $package $version package"

echo "-- lintian"
lintian --fail-on error --display-info "$deb"

echo "-- contents"
diff -u <(LC_ALL=C sort "$expected" "$package_only") \
    <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort) ||
    fail "the package's files differ from $expected and $package_only"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libqt6printsupport6 libfontconfig1 \
    libquazip1-qt6-1 libxlsxwriter4; do
    grep -q "\b$library (>= " <<< "$depends" || fail "Depends lacks $library: $depends"
done
# Debian names libphonenumber's package after the protobuf it is built with.
grep -q "\blibphonenumber8" <<< "$depends" || fail "Depends lacks libphonenumber8: $depends"
grep -qw fonts-liberation2 <<< "$depends" || fail "Depends lacks fonts-liberation2: $depends"
grep -qw libqt6sql6-sqlite <<< "$depends" || fail "Depends lacks libqt6sql6-sqlite: $depends"
[ "$(dpkg-deb --field "$deb" Recommends)" = libqt6sql6-psql ] ||
    fail "Recommends is not libqt6sql6-psql: $(dpkg-deb --field "$deb" Recommends)"
# Programs, the workbook writer and the print module alike are linked with
# the hardening flags.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
for binary in "$unpacked"/usr/bin/* "$unpacked"/usr/lib/tarvik-programmer/*; do
    dynamic=$(readelf -d "$binary")
    grep -q 'FLAGS.*BIND_NOW' <<< "$dynamic" || fail "${binary#"$unpacked"} is not linked with -z now"
done
rm -rf "$unpacked"
info=$(dpkg-deb --info "$deb")
grep -q ' postinst ' <<< "$info" || fail "the package has no postinst"

echo "-- install, remove, purge"
registry=$(cached TARVIK_REGISTRY_PATH)
folder=$(dirname "$registry")
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing the package needs root"
    exit 0
fi
status=$(dpkg-query -W -f='${Status}' $package 2> /dev/null || true)
if { [ -n "$status" ] && [ "${status##* }" != not-installed ]; } || [ -e "$folder" ]; then
    echo "skipped: $package or $folder is already on this machine"
    exit 0
fi
dialer=
cleanup() {
    [ -z "$dialer" ] || kill "$dialer" 2> /dev/null || true
    dpkg --purge $package > /dev/null 2>&1 || true
}
trap cleanup EXIT

dpkg -i "$deb" > /dev/null
[ "$(command -v tarvik-programmer)" = /usr/bin/tarvik-programmer ] || fail "tarvik-programmer is not on the PATH"
[ -x /usr/bin/tarvik-dialer-sim ] || fail "tarvik-dialer-sim is not installed"
said=$(headless tarvik-programmer --version)
grep -q "tarvik-programmer $version" <<< "$said" ||
    fail "the installed tarvik-programmer --version does not say $version"
made_by_package() {
    [ "$(stat -c '%U:%G %a' "$folder")" = "root:dialout 3775" ] ||
        fail "$folder is $(stat -c '%U:%G %a' "$folder") $1, not root:dialout 3775"
}
made_by_package "after the install"
# The records and lists work from the package alone, without a display.
work=$(mktemp -d)
printf '[POV]\r\neditPOV1_1=0905000311\r\n[CASRELE1]\r\nSpinCASRELE1=5\r\n[CASRELE2]\r\nSpinCASRELE2=0\r\n' > "$work/a.kst"
headless tarvik-programmer sheet "$work/a.kst" -o "$work/a.pdf" 2> "$work/said" ||
    fail "the installed sheet failed: $(cat "$work/said")"
[ "$(head -c 5 "$work/a.pdf")" = "%PDF-" ] || fail "the installed sheet wrote no PDF"
[ ! -s "$work/said" ] || fail "the installed sheet said: $(cat "$work/said")"
numbers=$(headless tarvik-programmer numbers "$work/a.kst")
grep -qx $'output1-ring,1,0905000311\r' <<< "$numbers" ||
    fail "the installed numbers does not list the ringing number"
headless tarvik-programmer diff "$work/a.kst" "$work/a.kst" || fail "the installed diff finds a file unlike itself"
rm -rf "$work"
# Ordinary users in dialout can write the store there, one after another: the
# installed simulated dialer, run as each of them, lists its port in it, and
# the files it makes take the folder's group.
dialout=$(getent group dialout | cut -d: -f3)
# Each has a home of its own, where a write in place keeps its backup.
dialer_as() {
    local said home
    said=$(mktemp)
    home=$(mktemp -d)
    chown "$1" "$home"
    setpriv --reuid="$1" --regid=nogroup --groups="$dialout" \
        env -u XDG_CACHE_HOME HOME="$home" tarvik-dialer-sim > "$said" 2>&1 &
    dialer=$!
    for _ in $(seq 100); do
        grep -q 'dialer on' "$said" && break
        kill -0 $dialer 2> /dev/null || break
        sleep 0.1
    done
    grep -q "listed in $registry" "$said" || fail "the simulated dialer as user $1 in dialout said: $(cat "$said")"
    grep -q 'DialerSim' "$registry" || fail "the port of user $1's simulated dialer is not in $registry"
    [ "$(stat -c '%G' "$registry")" = dialout ] || fail "$registry does not take the folder's group"
    kill -TERM $dialer
    wait $dialer || fail "the simulated dialer of user $1 did not end cleanly"
    dialer=
    rm -rf "$said" "$home"
}
dialer_as nobody
dialer_as 64999

# A reinstall keeps the folder as the administrator set it, and makes it anew
# when it is missing, by dpkg or apt alike.
chmod 2770 "$folder"
dpkg -i "$deb" > /dev/null
[ "$(stat -c '%a' "$folder")" = 2770 ] || fail "a reinstall changed $folder to $(stat -c '%a' "$folder")"
rm -r "$folder"
apt-get install --reinstall -y -qq "$deb" > /dev/null 2>&1 || fail "apt install --reinstall failed"
made_by_package "after apt install --reinstall without it"
# Where systemd-tmpfiles is missing, the postinst makes the folder itself.
control=$(mktemp -d)
tools=$control/bin
mkdir "$tools"
for tool in sh mkdir chgrp chmod getent; do
    ln -s "$(command -v $tool)" "$tools/$tool"
done
dpkg-deb -e "$deb" "$control/DEBIAN"
rm -r "$folder"
PATH=$tools sh "$control/DEBIAN/postinst" configure "$version" || fail "the postinst without systemd-tmpfiles failed"
rm -rf "$control"
made_by_package "from the postinst without systemd-tmpfiles"
dialer_as nobody

dpkg -r $package > /dev/null
[ ! -e /usr/bin/tarvik-programmer ] || fail "remove left /usr/bin/tarvik-programmer"
[ -f "$registry" ] || fail "remove took the settings store away"
rm -r "$folder"
dpkg -i "$deb" > /dev/null
made_by_package "after remove, its deletion and an install"

dpkg --purge $package > /dev/null
[ ! -e "$folder" ] || fail "purge left $folder: $(ls -la "$folder")"
echo "package: all checks passed"
