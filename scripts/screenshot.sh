#!/usr/bin/env bash
# Regenerates docs/window.png: the window at its start size under Xvfb. The
# program runs in a temporary HOME whose settings point every peer at a
# loopback port where nothing listens, and is closed as a window manager
# would close it; a non-zero exit status or any message on its output fails
# the script.
#
# Usage: scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELPY_BUILD_DIR:-$root/build}
out=${1:-$root/docs/window.png}

for tool in xvfb-run xdotool import python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "screenshot: $tool is missing; run scripts/deps.sh" >&2
        exit 1
    fi
done

"$root/scripts/build.sh" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/kelpy-shot.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/.config/KELPY" "$work/.run" "$work/Desktop"
chmod 700 "$work/.run"
cat > "$work/.config/KELPY/KELPY-DownLoad.ini" <<INI
[camera]
address=127.0.0.1
port=9
[control]
address=127.0.0.1
port=9
[ground]
address=127.0.0.1
port=9
INI

status=0
env -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_RUNTIME_DIR="$work/.run" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/scripts/x11_session.sh" "$work/program.log" "$build/app/KELPY-DownLoad" \
    "$work/window.png" || status=$?

if [ -s "$work/program.log" ]; then
    echo "screenshot: the program wrote:" >&2
    cat "$work/program.log" >&2
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "screenshot: failed (status $status)" >&2
    exit "$status"
fi
mkdir -p "$(dirname "$out")"
cp "$work/window.png" "$out"
echo "wrote $out"
