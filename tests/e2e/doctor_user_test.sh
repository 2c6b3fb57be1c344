#!/usr/bin/env bash
# doctor as a user the test makes for itself, outside the group dialout: it
# fails the port's group with the cure, says the settings store cannot be
# written, and exits 1; once the user is in dialout, a session from before
# that needs a new login, and a new session has the group and exits 0.
# Needs root and useradd; skipped (77) where they are missing.
# usage: doctor_user_test.sh PROGRAMMER
set -euo pipefail
programmer=$1
source "$(dirname "$0")/../dist/common.sh"

if [ "$(id -u)" != 0 ] || ! command -v useradd > /dev/null || ! command -v setpriv > /dev/null ||
    ! getent group dialout > /dev/null; then
    echo "skipped: a throwaway user needs root, useradd, setpriv and the group dialout"
    exit 77
fi

user=tarvik-doctor-$$
work=$(mktemp -d)
cleanup() {
    userdel "$user" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
useradd --no-create-home --user-group --shell /usr/sbin/nologin "$user"
chmod 755 "$work"
# The program where the user may run it, whatever folder the build is in.
install -m 755 "$programmer" "$work/tarvik-programmer"
# A port of the group dialout, and the shared store's folder as the package makes it.
port=$work/ttyDOCTOR
touch "$port"
chgrp dialout "$port"
chmod 660 "$port"
install -d -g dialout -m 3775 "$work/store"

doctor() { # the user's groups as setpriv sets them ("--init-groups" or "--clear-groups")
    set +e
    said=$(setpriv --reuid="$user" --regid="$user" "$1" \
        "$work/tarvik-programmer" doctor --port "$port" --registry "$work/store/registry.reg" 2>&1)
    status=$?
    set -e
}
expect() {
    grep -qF -- "$1" <<< "$said" || fail "doctor does not say '$1':
$said"
}

doctor --init-groups
[ $status = 1 ] || fail "doctor exited $status outside dialout:
$said"
expect "  FAIL  The device $port belongs to the group dialout, and you are not in it."
expect "        Add yourself to the group dialout (sudo usermod -aG dialout \$USER), then log out and in again."
expect "  note  The settings store's folder $work/store belongs to root:dialout, mode 3775; you may not write in it, so no port is remembered."
expect "Something stands in the way: see FAIL above."
echo "$said"

usermod -aG dialout "$user"
doctor --clear-groups
[ $status = 1 ] || fail "doctor exited $status in a session from before joining dialout"
expect "You are in that group, but this session began before you were added to it."
expect "        Log out and in again."

doctor --init-groups
[ $status = 0 ] || fail "doctor exited $status in dialout:
$said"
expect "  ok    The device $port belongs to the group dialout, and this session has that group."
expect "you may write in it."
expect "Nothing stands in the way."
echo "ok"
