#!/usr/bin/env bash
# ./run.sh PROGRAM [ARGS...]: builds PROGRAM if needed and runs it from its stage folder.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build="$top/build"
mkdir -p "$build"
"$top/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ $# -eq 0 ]]; then
    echo "usage: ./run.sh PROGRAM [ARGS...]"
    echo "programs:"
    sed 's/^/  /' "$build/programs.txt"
    exit 0
fi
prog=$1
shift
if ! grep -qx "$prog" "$build/programs.txt"; then
    echo "unknown program: $prog (./run.sh lists them)" >&2
    exit 2
fi
# The build's progress shows on the terminal (on standard error, so the
# program's own output stays clean) and goes to build/build.log as well.
if ! cmake --build "$build" --target "stage-$prog" 2>&1 | tee "$build/build.log" >&2; then
    echo "the build failed (its output is in $build/build.log)" >&2
    exit 1
fi
cd "$build/stage/$prog"
exec "./$prog" "$@"
