#!/usr/bin/env bash
# Builds the fuzz targets (clang++ with libFuzzer, ASan and UBSan) into
# build-fuzz/ (or $KELPY_BUILD_DIR-fuzz) and runs each one for a bounded time.
#   bash scripts/fuzz.sh          10 s per target, as the test command does
#   bash scripts/fuzz.sh --long   5 minutes per target
# KELPY_FUZZ_SECONDS sets another time per target. Other arguments go to ctest
# (-R fuzz_download, say). Inputs that crash, hang or leak are written to
# build-fuzz/fuzz-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELPY_BUILD_DIR:-$root/build}-fuzz
seconds=${KELPY_FUZZ_SECONDS:-10}
if [ "${1:-}" = "--long" ]; then
    shift
    seconds=${KELPY_FUZZ_SECONDS:-300}
fi
jobs=$(nproc 2>/dev/null || echo 2)
KELPY_BUILD_DIR=$build "$root/scripts/build.sh" --target kelpy_fuzzers \
    -DCMAKE_CXX_COMPILER=clang++ -DKELPY_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cd "$build"
# Each target is bounded by its own time; the time-out only catches a fuzzer
# that does not stop.
KELPY_FUZZ_SECONDS=$seconds ctest --output-on-failure --parallel "$jobs" -L fuzz \
    --timeout $((seconds + 120)) "$@"
