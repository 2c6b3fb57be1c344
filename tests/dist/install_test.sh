#!/usr/bin/env bash
# Installs a build into a staging folder as a package would and checks what
# lands there: exactly the expected files, each freedesktop file valid and
# naming the others rightly, Qt Print Support needed by the print module
# alone, the tmpfiles.d entry of the settings store's folder, the icons of
# their sizes, the manual pages covering every option the programs offer, and
# the programmer answering --version and --help without a display.
# usage: install_test.sh BUILD_DIR EXPECTED_FILES VERSION
set -euo pipefail
build=$1 expected=$2 version=$3
source "$(dirname "$0")/common.sh"
id=sk.kestrin.TarvikProgrammer

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr > /dev/null
usr=$stage/usr

echo "-- installed files"
diff -u "$expected" <(cd "$stage" && find . ! -type d | LC_ALL=C sort) ||
    fail "the installed files differ from $expected"
for program in "$usr"/bin/*; do
    [ -x "$program" ] || fail "$program is not executable"
done

echo "-- the modules"
# Qt Print Support is the print module's alone, loaded on Ctrl+P; the
# numbering plans and the workbook reader are the number tools module's,
# loaded by the first command that needs them: no program needs them at
# start. Each module is a plain file without a search path.
dynamic() {
    readelf -d "$1" || fail "$1 is not a program or library"
}
for entry in "libsheetprinter.so libQt6PrintSupport" "libtarvik-numbertools.so libphonenumber" \
    "libtarvik-numbertools.so libquazip1-qt6"; do
    read -r file library <<< "$entry"
    for program in "$usr"/bin/*; do
        section=$(dynamic "$program")
        ! grep -q "NEEDED.*$library" <<< "$section" || fail "$program needs $library"
    done
    module=$usr/lib/tarvik-programmer/$file
    section=$(dynamic "$module")
    grep -q "NEEDED.*$library" <<< "$section" || fail "$module does not need $library"
    ! grep -Eq 'RPATH|RUNPATH' <<< "$section" || fail "$module has a search path of its own"
    [ "$(stat -c %a "$module")" = 644 ] || fail "$module has mode $(stat -c %a "$module"), not 644"
done

echo "-- freedesktop files"
desktop=$usr/share/applications/$id.desktop
desktop-file-validate "$desktop"
metainfo=$usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net --strict --explain "$metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
# The mime database built from our entry alone maps .kst to the type the menu
# entry opens.
cp -r "$usr/share/mime" "$stage/mime"
XDG_DATA_HOME="$stage" update-mime-database "$stage/mime"
mime_type=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$desktop")
grep -qx "50:$mime_type:\*\.kst" "$stage/mime/globs2" ||
    fail "*.kst is not $mime_type in the mime database: $(cat "$stage/mime/globs2")"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry's icon is not $id"
grep -qx "Exec=tarvik-programmer %f" "$desktop" || fail "the menu entry does not start tarvik-programmer"
for size in 48 128; do
    kind=$(file "$usr/share/icons/hicolor/${size}x$size/apps/$id.png")
    grep -q "PNG image data, $size x $size," <<< "$kind" ||
        fail "the ${size}x$size icon is not $size pixels square"
done

echo "-- the settings store's folder"
registry=$(cached TARVIK_REGISTRY_PATH)
entry="d $(dirname "$registry") 3775 root dialout -"
grep -qxF "$entry" "$usr/lib/tmpfiles.d/tarvik-programmer.conf" ||
    fail "the tmpfiles.d entry is not: $entry"

echo "-- manual pages"
# Every long option a program's help lists is described in its manual page,
# where groff spells the dashes \-\-.
documents_options() {
    local page=$1
    shift
    local options text
    options=$(headless "$@" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
    [ -n "$options" ] || fail "$* --help lists no option"
    text=$(zcat "$usr/share/man/man1/$page.1.gz")
    for option in $options; do
        grep -qF -- "${option//-/\\-}" <<< "$text" ||
            fail "$page(1) does not describe $option"
    done
}
documents_options tarvik-dialer-sim "$usr/bin/tarvik-dialer-sim"
for page in "$usr"/share/man/man1/*.1.gz; do
    text=$(zcat "$page")
    grep -q "^\.TH .* \"tarvik-programmer $version\"" <<< "$text" || fail "$page does not carry version $version"
done

echo "-- bash completion"
# What Tab offers after the words before it, in a folder with a .kst file and
# another file, the ports coming from the installed programmer.
completes() {
    local program=$1 line=$2 expected=$3
    local got
    got=$(cd "$stage/work" && PATH="$usr/bin:$PATH" bash -c '
        source "$1"
        read -ra COMP_WORDS <<< "$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        complete -p "${COMP_WORDS[0]}" > /dev/null
        "$(complete -p "${COMP_WORDS[0]}" | sed "s/.*-F \([^ ]*\) .*/\1/")"
        printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "
    ' completion "$usr/share/bash-completion/completions/$program" "$line")
    [ "$got" = "$expected" ] || fail "$line<Tab> offers '$got', not '$expected'"
}
mkdir -p "$stage/work/sub"
touch "$stage/work/alarm.kst" "$stage/work/notes.txt" "$stage/work/list.xlsx" "$stage/work/list.pdf"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n"a"="/dev/tarvik-completion"\r\n' \
    > "$stage/work/registry.reg"
completes tarvik-programmer "tarvik-programmer se" "send "
completes tarvik-programmer "tarvik-programmer send --a" "--all-ports --answer-timeout --archive --ask-unit "
completes tarvik-programmer "tarvik-programmer history s" "show "
completes tarvik-programmer "tarvik-programmer history --result f" "failed "
completes tarvik-programmer "tarvik-programmer frames a.kst --" "--clock --help "
completes tarvik-programmer "tarvik-programmer help d" "describe diff doctor "
completes tarvik-programmer "tarvik-programmer check -" "--help --quiet --region -q "
completes tarvik-programmer "tarvik-programmer numbers alarm.kst --import " "list.xlsx notes.txt sub "
completes tarvik-programmer "tarvik-programmer numbers alarm.kst --a" "--allow-empty "
completes tarvik-programmer "tarvik-programmer sheet alarm.kst --page l" "letter "
completes tarvik-programmer "tarvik-programmer describe alarm.kst --code-page " "1250 1252 "
completes tarvik-programmer "tarvik-programmer d" "describe diff doctor "
completes tarvik-programmer "tarvik-programmer doctor --" "--help --port --registry "
completes tarvik-programmer "tarvik-programmer doctor --registry registry.reg --port /dev/tarvik-c" \
    "/dev/tarvik-completion "
completes tarvik-programmer "tarvik-programmer check " "alarm.kst sub "
completes tarvik-programmer "tarvik-programmer send alarm.kst --registry registry.reg --port /dev/tarvik-c" \
    "/dev/tarvik-completion "
completes tarvik-programmer "tarvik-programmer send alarm.kst --registry registry.reg --port ttyUSB0 --port /dev/tarvik-c" \
    "/dev/tarvik-completion "
completes tarvik-dialer-sim "tarvik-dialer-sim --ver" "--version "
completes tarvik-dialer-sim "tarvik-dialer-sim --memory n" "notes.txt "

echo "-- the programmer without a display"
programmer=$usr/bin/tarvik-programmer
said=$(headless "$programmer" --version)
grep -q "tarvik-programmer $version" <<< "$said" ||
    fail "--version does not say tarvik-programmer $version"
help=$(headless "$programmer" --help)
for command in send check describe frames ports sheet diff numbers history doctor; do
    grep -qw "$command" <<< "$help" || fail "--help does not name $command"
done
documents_options tarvik-programmer "$programmer"
# Every option a command's usage shows stands in that command's SYNOPSIS.
synopsis=$(zcat "$usr/share/man/man1/tarvik-programmer.1.gz" | sed -n '/^\.SH SYNOPSIS/,/^\.SH /p')
for command in $(headless "$programmer" --help | sed -n 's/^  tarvik-programmer \([a-z][a-z]*\) .*/\1/p' | sort -u); do
    [ "$command" = help ] && continue
    lines=$(awk -v command="$command" '
        /^\.br/ { own = 0 }
        $0 == ".B tarvik-programmer " command { own = 1 }
        own' <<< "$synopsis")
    [ -n "$lines" ] || fail "tarvik-programmer(1) has no SYNOPSIS for $command"
    for option in $(headless "$programmer" help "$command" | sed -n '/^Usage:/,/^[^ U]/p' |
        grep -o -- '\[-[-a-z]*' | tr -d '['); do
        grep -qF -- "${option//-/\\-}" <<< "$lines" ||
            fail "the SYNOPSIS of tarvik-programmer(1) lacks $command $option"
    done
done
# The workbook writer is found where the install put it.
printf '[POV]\r\neditPOV1_1=0905000311\r\n' > "$stage/work/numbers.kst"
headless "$programmer" numbers "$stage/work/numbers.kst" -o "$stage/work/numbers.xlsx" ||
    fail "the installed programmer writes no workbook"
said=$(headless "$programmer" numbers "$stage/work/numbers.kst" --import "$stage/work/numbers.xlsx" 2>&1)
[ "$said" = "output1-ring: 1 number, was 1" ] || fail "the installed programmer's workbook gives: $said"
echo "install tree: all checks passed"
