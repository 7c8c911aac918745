#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole suite,
# then the same suite on Qt 6, under sanitizers and the fuzz targets, each in
# a build folder of its own next to build/:
#   build/        the suite as users get the program (gcc, Qt 5), its Debian
#                 package made, checked by lintian, unpacked and run
#   build-qt6/    the suite again, built with Qt 6 (-DKELPY_QT_MAJOR=6)
#   build-asan/   the suite under AddressSanitizer + UndefinedBehaviorSanitizer
#   build-tsan/   the tests labelled "threads" under ThreadSanitizer
#   build-fuzz/   each fuzz target for KELPY_FUZZ_SECONDS (10) seconds
# KELPY_TEST_ONLY=normal runs the first alone, KELPY_TEST_ONLY=qt6 the second
# alone. Arguments go to every ctest run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELPY_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
only=${KELPY_TEST_ONLY:-}
case "$only" in
"" | normal | qt6) ;;
*)
    echo "KELPY_TEST_ONLY is normal or qt6" >&2
    exit 2
    ;;
esac
"$root/scripts/deps.sh"

if [ "$only" != "qt6" ]; then
    "$root/scripts/build.sh"
    (cd "$build" && ctest --output-on-failure --parallel "$jobs" "$@")
    if [ "$only" = "normal" ]; then
        exit 0
    fi
fi

# The same tree on the other toolkit, the window's end-to-end tests included.
# The benchmark programs, the simulator's own tests (label "simulator",
# Python that no toolkit touches) and the Debian package (the first build's
# is the one users get) ran in the first build already.
KELPY_BUILD_DIR=$build-qt6 "$root/scripts/build.sh" -DKELPY_QT_MAJOR=6 -DKELPY_BENCH=OFF \
    -DKELPY_PACKAGE_TEST=OFF
(cd "$build-qt6" && ctest --output-on-failure --parallel "$jobs" -LE simulator "$@")
if [ "$only" = "qt6" ]; then
    exit 0
fi

# The sanitizer and fuzz builds stay on Qt 5. The sanitizer builds run the
# in-process C++ tests; the simulator's own Python tests (label "python") and
# the real program on an X server (label "x11") gain nothing from them.
# The checking builds compile lighter (-O1, line tables only), which keeps
# the whole command short on a small machine; their reports still name files
# and lines.
checked_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
KELPY_BUILD_DIR=$build-asan "$root/scripts/build.sh" -DKELPY_SANITIZE=address,undefined \
    "${checked_flags[@]}"
(cd "$build-asan" && ctest --output-on-failure --parallel "$jobs" -LE "python|x11" "$@")

KELPY_BUILD_DIR=$build-tsan "$root/scripts/build.sh" --target kelpy_thread_tests \
    -DKELPY_SANITIZE=thread "${checked_flags[@]}"
(cd "$build-tsan" && ctest --output-on-failure --parallel "$jobs" -L threads "$@")

KELPY_BUILD_DIR=$build bash "$root/scripts/fuzz.sh" "$@"
