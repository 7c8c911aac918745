#!/bin/sh
# Runs one test process with a HOME and XDG_CONFIG_HOME of its own, so that no
# test touches a real user's settings or desktop. The settings file it starts
# with points every peer at loopback ports where nothing listens; tests that
# need a peer write their own values before any window exists.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/kelpy-test.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT INT TERM
HOME="$dir"
XDG_CONFIG_HOME="$dir/.config"
XDG_RUNTIME_DIR="$dir/.run"
export HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
mkdir -p "$XDG_CONFIG_HOME/KELPY" "$XDG_RUNTIME_DIR" "$dir/Desktop"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_CONFIG_HOME/KELPY/KELPY-DownLoad.ini" <<INI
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
"$@"
rc=$?
exit $rc
