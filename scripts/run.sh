#!/usr/bin/env bash
# The bench demo: installs what is missing, builds, starts the bench simulator
# (vehicle and camera, with sample recordings) on loopback and the program
# pointed at it, and stops the simulator again when the window is closed.
#
# Everything of the demo lives in <project>/.demo/ (or $KELPY_DEMO_DIR): the
# settings file the program reads (config/, used as XDG_CONFIG_HOME for the
# program only, so your own settings are never read or touched), the
# simulated card (card/) and the simulator's log. HOME stays yours: downloads
# land in the DCIM folder on your desktop, as they always do.
#
# While the window is open the simulator takes commands from this terminal:
# heartbeats off, heartbeats on, close, refuse on, camera-fault slow,
# tether rate 1M, tether cut, tether restore, status, ... (see
# docs/bench-simulator.md). Started without a terminal (a desktop launcher,
# standard input closed or empty) the simulator serves until the window
# closes all the same. Ctrl-C stops the program and the simulator.
set -euo pipefail
# A launcher may start us with standard input, output or error closed: the
# next file opened would take its number, and a write to it would end the
# demo. /dev/null stands in for each.
if ! (exec 9<&0) 2>/dev/null; then exec </dev/null; fi
if ! (exec 9>&1) 2>/dev/null; then exec >/dev/null; fi
if ! (exec 9>&2); then exec 2>/dev/null; fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELPY_BUILD_DIR:-$root/build}
demo=${KELPY_DEMO_DIR:-$root/.demo}
# Recordings the simulator writes to an empty card.
samples=5
# How long the simulator may take to listen, in tenths of a second.
ready_tenths=200

# KELPY_SKIP_BUILD=1 takes the build as it is (the demo's own test does).
if [ "${KELPY_SKIP_BUILD:-0}" != 1 ]; then
    "$root/scripts/deps.sh"
    "$root/scripts/build.sh"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no desktop session here (DISPLAY is not set); start the demo from a desktop terminal" >&2
    exit 1
fi

mkdir -p "$demo/config/KELPY" "$demo/card"
log=$demo/simulator.log
: >"$log"

sim=""
tail_pid=""
stop_all() {
    trap - EXIT INT TERM
    if [ -n "$sim" ] && kill -0 "$sim" 2>/dev/null; then
        kill -TERM "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
    fi
    if [ -n "$tail_pid" ]; then
        kill "$tail_pid" 2>/dev/null || true
        wait "$tail_pid" 2>/dev/null || true
    fi
}
trap stop_all EXIT
trap 'stop_all; exit 130' INT TERM

# The simulator reads its commands from this terminal (kept on descriptor 3:
# a background job would otherwise get an empty standard input) and writes
# its log to a file, from which the READY line gives the free ports. The end
# of its input does not stop it: the window's end does.
exec 3<&0
python3 "$root/tools/kelpy_bench_sim.py" \
    --control-address 127.0.0.1 --control-port 0 \
    --ground-address 127.0.0.1 --ground-port 0 \
    --camera-address 127.0.0.1 --camera-port 0 \
    --card "$demo/card" --make-samples "$samples" --keep-serving \
    <&3 >"$log" 2>&1 &
sim=$!
exec 3<&-

ready=""
for _ in $(seq 1 "$ready_tenths"); do
    ready=$(grep -m 1 '^READY ' "$log" || true)
    if [ -n "$ready" ] || ! kill -0 "$sim" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ -z "$ready" ]; then
    echo "run: the bench simulator did not start:" >&2
    cat "$log" >&2
    exit 1
fi
port() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<"$ready"; }
control=$(port control)
ground=$(port ground)
camera=$(port camera)

# The ports change at every start; every other setting made in the window
# (the backup folder, the wait limit, the language) stays as it was saved.
python3 "$root/scripts/demo_settings.py" "$demo/config/KELPY/KELPY-DownLoad.ini" \
    camera="$camera" control="$control" ground="$ground"

# The program finds the desktop folder through user-dirs.dirs in its
# XDG_CONFIG_HOME: a copy of yours keeps the downloads on your real desktop.
user_dirs=${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs
if [ -f "$user_dirs" ]; then
    cp "$user_dirs" "$demo/config/user-dirs.dirs"
else
    rm -f "$demo/config/user-dirs.dirs"
fi
desktop=$(XDG_CONFIG_HOME="$demo/config" xdg-user-dir DESKTOP 2>/dev/null || echo "$HOME/Desktop")
cat <<TEXT
Bench demo: the simulated vehicle listens on 127.0.0.1 (control $control,
ground $ground, camera $camera); its card is $demo/card.
Click "Link Device", then "Browse Files in Card". Downloads go to
$desktop/DCIM.
Type simulator commands here (heartbeats off, heartbeats on, close,
camera-fault slow, tether rate 1M, tether cut, tether restore, status, ...).
Closing the window ends the demo.
TEXT

# The simulator's log, shown in this terminal as it grows.
tail -n +1 -f --pid="$sim" "$log" &
tail_pid=$!

status=0
XDG_CONFIG_HOME="$demo/config" "$build/app/KELPY-DownLoad" || status=$?
exit "$status"
