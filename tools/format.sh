#!/usr/bin/env bash
# Formats every C++ file of the project in the style of .clang-format; with
# --check, changes nothing and fails naming each file that deviates, as
# ./test.sh checks.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
case "${1:-}" in
"") clang-format -i "${files[@]}" ;;
--check)
    mapfile -t deviating < <(clang-format --dry-run "${files[@]}" 2>&1 |
        sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' |
        sort -u)
    if [ ${#deviating[@]} -gt 0 ]; then
        echo "FAIL: not formatted as .clang-format says (tools/format.sh formats them):" >&2
        printf '  %s\n' "${deviating[@]}" >&2
        exit 1
    fi
    ;;
*)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac
