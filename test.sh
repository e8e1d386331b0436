#!/usr/bin/env bash
# ./test.sh            build everything in build/ and run every test
# ./test.sh --asan     the same in build-asan/ with AddressSanitizer and UBSan
# ./test.sh --fuzz     build the fuzz targets with clang in build-fuzz/ and run each briefly
# Extra arguments after the mode go to ctest (e.g. -R json).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
mode=plain
if [[ "${1:-}" == "--asan" || "${1:-}" == "--fuzz" ]]; then
    mode=${1#--}
    shift
fi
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
mkdir -p "$build"
"$top/scripts/configure.sh" "$build" "${args[@]}"

if [[ $mode == fuzz ]]; then
    mapfile -t fuzzers <"$build/fuzzers.txt"
    if [[ ${#fuzzers[@]} -eq 0 ]]; then
        echo "no fuzz targets"
        exit 0
    fi
    cmake --build "$build" --target "${fuzzers[@]}" -j "$jobs"
    seconds=${FUZZ_SECONDS:-10}
    passed=0
    failed=0
    for f in "${fuzzers[@]}"; do
        corpus="$build/corpus/$f"
        mkdir -p "$corpus"
        seeds=$(find "$top" -path "*/fuzz/$f" -type d -not -path "$build/*" | head -n 1)
        if "$build/$(cd "$build" && find . -name "$f" -type f -perm -u+x | head -n 1)" \
            -max_total_time="$seconds" "$corpus" ${seeds:+"$seeds"} >"$build/$f.log" 2>&1; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            tail -n 40 "$build/$f.log"
        fi
    done
    echo "fuzz: $passed passed, $failed failed"
    [[ $failed -eq 0 ]]
    exit
fi

cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
