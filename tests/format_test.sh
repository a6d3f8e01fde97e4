#!/usr/bin/env bash
# The project's C++ sources against .clang-format: fails naming each line that
# clang-format would change; skipped where clang-format is missing.
set -euo pipefail
cd "$1"
if ! command -v clang-format >/dev/null; then
    echo "clang-format is missing (Debian package clang-format)"
    exit 77
fi
find engine cli app tests bench fuzz -path tests/browser/node_modules -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    sort -z | xargs -0 clang-format --dry-run -Werror
