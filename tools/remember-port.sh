#!/usr/bin/env bash
# Remembers PORT in the settings store REGISTRY as the window's pick of it
# would: the values "COM" (its name) and "COMI" (its position in the port list
# of PROGRAMMER, the programmer that reads that store), written together under
# the store's writers' lock; every other key and value is kept.
# usage: remember-port.sh PROGRAMMER REGISTRY PORT
set -euo pipefail
programmer=$1 registry=$2 port=$3

ports=$("$programmer" ports --registry "$registry")
position=$(awk -v port="$port" '$0 == port { print NR - 1; exit }' <<< "$ports")
if [ -z "$position" ]; then
    echo "remember-port.sh: $port is not in the port list: $ports" >&2
    exit 1
fi

exec {lock}>> "$registry.lock"
flock "$lock"
new=$(mktemp "$registry.XXXXXX")
trap 'rm -f "$new"' EXIT
# The key's section loses its old "COM" and "COMI" and gets the new ones first;
# a store without the key gets it at the end. Lines are matched without their
# CR, and the new ones end as the store's lines do.
[ -s "$registry" ] || echo 'Windows Registry Editor Version 5.00' > "$registry"
awk -v port="$port" -v position="$position" '
    function remembered() {
        name = port
        gsub(/\\/, "&&", name)
        gsub(/"/, "\\\\&", name)
        printf "\"COM\"=\"%s\"%s\n\"COMI\"=dword:%08x%s\n", name, cr, position, cr
        done = 1
    }
    { line = $0; cr = sub(/\r$/, "", line) ? "\r" : "" }
    line ~ /^\[/ { in_key = tolower(line) == tolower("[HKEY_LOCAL_MACHINE\\Software\\Kestrin]") }
    in_key && line ~ /^"COMI?"=/ { next }
    { print }
    in_key && line ~ /^\[/ { remembered() }
    END { if (!done) { printf "%s\n[HKEY_LOCAL_MACHINE\\Software\\Kestrin]%s\n", cr, cr; remembered() } }
' "$registry" > "$new"
chmod --reference="$registry" "$new"
mv "$new" "$registry"
