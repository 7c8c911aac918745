#!/usr/bin/env bash
# The real program on a real (virtual) X display: it starts, shows its
# window, and closing the window ends it with status 0 and no output at all.
# Skipped (status 77) where Xvfb or xdotool is not installed.
#
# Usage: x11_close.sh PROGRAM SCRIPTS_DIR
set -uo pipefail
program=$1
scripts=$2
for tool in xvfb-run xauth xdotool python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

log=$(mktemp "${TMPDIR:-/tmp}/kelpy-x11.XXXXXX")
trap 'rm -f "$log"' EXIT
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$scripts/x11_session.sh" "$log" "$program"
status=$?
if [ -s "$log" ]; then
    echo "FAIL: the program wrote:"
    cat "$log"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "FAIL: status $status"
    exit 1
fi
echo "PASS: window shown, closed, exit status 0, no output"
