#!/usr/bin/env bash
# Regenerates the README's pictures of the window, docs/window-en.png and
# docs/window-zh.png: the window linked to the bench simulator with its
# sample card listed, in English and in Chinese. Runs the program under an
# Xvfb of its own, in a temporary HOME whose settings point it at the
# simulator on loopback; nothing of yours is read or written.
#
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default: docs/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELPY_BUILD_DIR:-$root/build}
out=${1:-$root/docs}

"$root/scripts/build.sh" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/kelpy-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/.run"
chmod 700 "$work/.run"
# Debian's interpreter: python3-xlib is a Debian package.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
env -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_RUNTIME_DIR="$work/.run" \
    PYTHONDONTWRITEBYTECODE=1 \
    "$python" "$root/scripts/screenshots.py" "$build/app/KELPY-DownLoad" "$out"
