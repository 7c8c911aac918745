#!/usr/bin/env bash
# Regenerates the README's pictures: docs/window-en.png and
# docs/window-zh.png, the window linked to the bench simulator with its
# sample card listed, in English and in Chinese; and docs/report-en.png and
# docs/report-zh.png, the report of an offload by kelpy-offload from the
# simulator into a dive folder, drawn by Qt on the offscreen platform
# (tools/reportpng, built here into the build folder, by nothing else). Runs
# the window under an Xvfb of its own, everything in a temporary HOME whose
# settings point it at the simulator on loopback; nothing of yours is read or
# written.
#
# Usage: scripts/screenshots.sh [--report] [OUTPUT_DIR]   (default: docs/)
#   --report   the report's pictures only (no X server needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELPY_BUILD_DIR:-$root/build}
window=1
if [ "${1:-}" = --report ]; then
    window=0
    shift
fi
out=${1:-$root/docs}

"$root/scripts/build.sh" >/dev/null
qt_major=$(sed -n 's/^KELPY_QT_MAJOR:STRING=//p' "$build/CMakeCache.txt")
cmake -S "$root/tools/reportpng" -B "$build/reportpng" -DKELPY_QT_MAJOR="${qt_major:-5}" >/dev/null
cmake --build "$build/reportpng" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/kelpy-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/.run"
chmod 700 "$work/.run"
# Debian's interpreter: python3-xlib is a Debian package.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
if [ "$window" = 1 ]; then
    env -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_RUNTIME_DIR="$work/.run" \
        PYTHONDONTWRITEBYTECODE=1 \
        "$python" "$root/scripts/screenshots.py" "$build/app/KELPY-DownLoad" "$out"
fi
mkdir -p "$work/report"
env HOME="$work/report" XDG_CONFIG_HOME="$work/report/.config" XDG_RUNTIME_DIR="$work/.run" \
    PYTHONDONTWRITEBYTECODE=1 \
    "$python" "$root/scripts/report_shots.py" "$build/offload/kelpy-offload" \
    "$build/reportpng/kelpy-reportpng" "$out"
