#!/usr/bin/env bash
# Runs the program once on the X display in $DISPLAY (for example inside
# xvfb-run): starts it, waits for its window, then closes it as a window
# manager's close button does and waits for the process to end.
#
# Usage: x11_session.sh LOG PROGRAM
# The program's own output goes to LOG. The exit status is the program's, or
# 1 if its window never appeared or it did not end.
set -uo pipefail
log=$1
program=$2
here=$(cd "$(dirname "$0")" && pwd)

# Time limits, in seconds.
window_wait=30
exit_wait=30

"$program" >"$log" 2>&1 &
pid=$!

# The title alone: Qt also makes a hidden helper window whose name contains
# the program's name.
id=$(timeout "$window_wait" xdotool search --sync --onlyvisible --name '^KELPY-DownLoad$' | head -n 1)
if [ -z "$id" ]; then
    echo "x11_session: the window did not appear" >&2
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 1
fi

status=0
python3 "$here/x11_close_window.py" "$id" || status=1
if ! timeout "$exit_wait" tail --pid="$pid" -f /dev/null; then
    echo "x11_session: the program did not end after its window was closed" >&2
    kill "$pid" 2>/dev/null
    status=1
fi
wait "$pid"
program_status=$?
if [ "$program_status" -ne 0 ]; then
    echo "x11_session: the program ended with status $program_status" >&2
    status=$program_status
fi
exit "$status"
