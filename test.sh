#!/usr/bin/env bash
# ./test.sh            build everything in build/ and run every test
# ./test.sh --asan     the same in build-asan/ with AddressSanitizer and UBSan
# ./test.sh --fuzz     build the fuzz targets with clang in build-fuzz/ and run each briefly
#                      (FUZZ_SECONDS each, 10 by default)
# ./test.sh --unit     build and run the unit tests only (also with --asan)
# Extra arguments after the options go to ctest (e.g. -R json).
# GAMES_CI=1 in the environment configures the quicker CI build (see CMakeLists.txt).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
mode=plain
unit=0
while [[ $# -gt 0 ]]; do
    case $1 in
    --asan | --fuzz) mode=${1#--} ;;
    --unit) unit=1 ;;
    *) break ;;
    esac
    shift
done
jobs=$(nproc)
case $mode in
plain)
    build="$top/build"
    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    ;;
asan)
    build="$top/build-asan"
    args=(-DCMAKE_BUILD_TYPE=Debug -DGAMES_SANITIZE=ON -DGAMES_BENCHMARKS=OFF)
    ;;
fuzz)
    build="$top/build-fuzz"
    args=(-DCMAKE_BUILD_TYPE=Debug -DGAMES_FUZZ=ON -DGAMES_BENCHMARKS=OFF
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    ;;
esac
if [[ -n "${GAMES_CI:-}" && "${GAMES_CI}" != 0 ]]; then
    args+=(-DGAMES_CI=ON)
else
    args+=(-DGAMES_CI=OFF)
fi
mkdir -p "$build"
"$top/scripts/configure.sh" "$build" "${args[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [[ $mode == fuzz ]]; then
    # Leaks inside system libraries are theirs (vorbisfile loses a small block
    # on some broken files), as in the sanitizer tests.
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp}
    # fuzzers.txt: name, binary and seed folder of each target (cmake/Testing.cmake)
    names=()
    while IFS=$'\t' read -r name _; do names+=("$name"); done <"$build/fuzzers.txt"
    if [[ ${#names[@]} -eq 0 ]]; then
        echo "no fuzz targets"
        exit 0
    fi
    cmake --build "$build" --target "${names[@]}" -j "$jobs"
    seconds=${FUZZ_SECONDS:-10}
    mkdir -p "$build/artifacts"
    # One fuzzer per processor at a time. New inputs go to the first folder
    # (the target's corpus, kept between runs); the seeds are read, not written.
    fuzz_one() {
        local name=$1 binary=$2 seeds=$3
        mkdir -p "$build/corpus/$name"
        "$binary" -max_total_time="$seconds" -artifact_prefix="$build/artifacts/$name-" \
            "$build/corpus/$name" "$seeds" >"$build/$name.log" 2>&1
    }
    declare -A running=()
    failed=()
    reap() { # waits for one fuzzer to end
        local pid status=0
        wait -n -p pid "${!running[@]}" || status=$?
        [[ $status -eq 0 ]] || failed+=("${running[$pid]}")
        unset "running[$pid]"
    }
    while IFS=$'\t' read -r name binary seeds; do
        while [[ ${#running[@]} -ge $jobs ]]; do reap; done
        fuzz_one "$name" "$binary" "$seeds" </dev/null &
        running[$!]=$name
    done <"$build/fuzzers.txt"
    while [[ ${#running[@]} -gt 0 ]]; do reap; done
    for name in "${failed[@]}"; do
        echo "---- $name ($build/$name.log)"
        tail -n 40 "$build/$name.log"
    done
    echo "fuzz: $((${#names[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
    [[ ${#failed[@]} -eq 0 ]]
    exit
fi

if [[ $unit -eq 1 ]]; then
    cmake --build "$build" --target unit_tests -j "$jobs"
    set -- -L unit "$@"
else
    cmake --build "$build" -j "$jobs"
fi
cd "$build"
# Tests wait on programs, servers and displays as much as they compute: twice
# as many at once as processors finish sooner, and the suite is made to pass so.
ctest --output-on-failure -j "$((jobs * 2))" "$@"
