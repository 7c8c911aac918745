#!/bin/sh
# Runs one fuzz target for a bounded time:
#   run_fuzz.sh <isolate.sh> <fuzzer> <seed folder> <max input bytes> <artifact prefix>
# KELPY_FUZZ_SECONDS sets the time (default 10). The fuzzer starts from the
# committed seeds, adds what it finds to a folder under the temporary HOME
# (the seeds stay as committed), and writes a crashing, leaking or hanging
# input to the artifact prefix. Exits non-zero on any finding.
set -eu
if [ "${1:-}" != "--inside" ]; then
    # Keep the temporary HOME in memory when possible: the download target
    # writes and syncs a file per input.
    if [ -d /dev/shm ] && [ -w /dev/shm ]; then
        TMPDIR=/dev/shm
        export TMPDIR
    fi
    isolate=$1
    shift
    exec "$isolate" "$0" --inside "$@"
fi
shift
fuzzer=$1
seeds=$2
maxlen=$3
artifacts=$4
seconds=${KELPY_FUZZ_SECONDS:-10}
mkdir -p "$HOME/corpus" "$(dirname "$artifacts")"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$maxlen" -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$HOME/corpus" "$seeds"
