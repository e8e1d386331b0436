#!/usr/bin/env bash
# configure.sh BUILD_DIR [cmake args...]: installs what is missing, then configures
# BUILD_DIR with Ninja. Shared by run.sh and test.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
fuzz=""
for a in "$@"; do [[ "$a" == "-DGAMES_FUZZ=ON" ]] && fuzz="--fuzz"; done
"$top/scripts/install-deps.sh" $fuzz
cmake -S "$top" -B "$build" -G Ninja "$@" >"$build.configure.log" 2>&1 || {
    cat "$build.configure.log" >&2
    exit 1
}
