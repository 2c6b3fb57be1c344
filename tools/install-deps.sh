#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and run the
# programmer (./run.sh), and with --test what its tests need as well
# (./test.sh). Does nothing when everything is present.
set -euo pipefail

# The compiler and build tools, Qt 6 Widgets and SerialPort, fontconfig (which
# the window reads its font configuration with), the window's font, Qt SQL's
# SQLite and PostgreSQL drivers (the archive of units programmed),
# the tools an install tells the desktop of the .kst file type with, and
# for number lists QuaZip (reading workbooks), libxlsxwriter (writing them)
# and libphonenumber (judging numbers).
packages=(cmake g++ make qt6-base-dev qt6-serialport-dev libfontconfig-dev fonts-liberation2
    libqt6sql6-sqlite libqt6sql6-psql desktop-file-utils shared-mime-info
    libquazip1-qt6-dev libxlsxwriter-dev libphonenumber-dev)
case "${1:-}" in
"") ;;
--test)
    # GoogleTest; Clang, the second compiler the tests are built with, and
    # clang-format, which checks the code's style; the
    # validators of the installed menu entry and metainfo;
    # what the Debian package is built (dependencies through dpkg-shlibdeps,
    # which takes the programs that file(1) finds) and checked with; pdftotext,
    # which the printed sheet is read back with; the PostgreSQL server the
    # shared archive's tests start on a socket of their own; a screen of its
    # own (Xvfb), a session bus, the accessibility bus and Python's AT-SPI
    # client, which the screen reader's test reads the window with; LibreOffice
    # Calc, which the number lists' tests round-trip a workbook through.
    packages+=(libgtest-dev clang clang-format appstream dpkg-dev file lintian poppler-utils postgresql
        xvfb dbus-daemon at-spi2-core python3-pyatspi libreoffice-calc)
    ;;
*)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
