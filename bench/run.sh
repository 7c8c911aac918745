#!/usr/bin/env bash
# Measures the program against its peers on loopback servers and writes
# docs/benchmarks.md. A person runs it; it is not part of the test command.
# It takes about five minutes and never talks to anything but 127.0.0.1.
#
#   bash bench/run.sh
#
# KELPY_BUILD_DIR    the release build to measure (default: build/)
# KELPY_BENCH_REPORT where the report goes (default: docs/benchmarks.md)
# KELPY_BENCH_RUNS   runs per download and browse figure (default: 3)
# KELPY_BENCH_ONLY   only these steps, by name ("offload batch", say): each
#                    says its figures as it goes and no report is written.
#                    The steps: download offload hash again resume tether
#                    browse list batch delete format link
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELPY_BUILD_DIR:-$root/build}
report=${KELPY_BENCH_REPORT:-$root/docs/benchmarks.md}
runs=${KELPY_BENCH_RUNS:-3}
only=${KELPY_BENCH_ONLY:-}
readonly steps="download offload hash again resume tether browse list batch delete format link"

readonly big_bytes=$((1024 * 1024 * 1024))
readonly small_bytes=$((8 * 1024 * 1024))
# The file fetched through the throttled tether, and the tether's rate.
readonly tether_bytes=$((128 * 1024 * 1024))
readonly tether_rate=10000000
readonly browse_files=1000
# kelpy-offload list over a folder that records every recording, its history
# of one generation and of many.
readonly list_files=500
readonly list_generations=20
readonly delete_files=302
# A card of short clips fetched in one batch, each of clip_bytes and up to
# clip_spread more.
readonly clip_files=500
readonly clip_bytes=$((4 * 1024 * 1024))
readonly clip_spread=$((256 * 1024))
readonly silent_seconds=5
readonly idle_seconds=60
# Upper bounds for each step, so the whole run stays bounded in time.
readonly step_limit=600
readonly server_wait=20

# The goal each figure of the report is checked against.
readonly goal_download_ratio=0.9
readonly goal_offload_ratio=1.5
readonly goal_batch_ratio=1.1
readonly goal_growth_kB=4096
readonly goal_browse_ratio=1.2
readonly goal_stall_ms=100
readonly goal_loss_ms=7000
readonly goal_idle_cpu_s=0.5
readonly goal_again_share=0.01
readonly goal_again_s=1
readonly goal_resume_extra=0.01
readonly goal_tether_ratio=1.05
readonly goal_backup_ratio=1.3
readonly goal_hash_GBps=2
readonly goal_list_ratio=1.5

say() { printf '%s\n' "$*" >&2; }
# Whether the step of that name runs.
wanted() { [ -z "$only" ] || [[ " $only " == *" $1 "* ]]; }
for step in $only; do
    [[ " $steps " == *" $step "* ]] || { say "KELPY_BENCH_ONLY: no step $step (the steps: $steps)"; exit 2; }
done

# --- what it needs -----------------------------------------------------------
"$root/scripts/deps.sh"
if ! command -v xxhsum >/dev/null; then
    say "missing xxhsum (scripts/deps.sh installs the xxhash package)"; exit 1
fi
if ! command -v curl >/dev/null; then
    say "Installing: curl (the peer of the download and browse figures)"
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends curl
fi
# The normal release build, as scripts/build.sh makes it.
KELPY_BUILD_DIR=$build "$root/scripts/build.sh" >/dev/null
bench=$build/bench
for program in bench_download bench_browse bench_link bench_maintenance bench_hash; do
    [ -x "$bench/$program" ] || { say "missing $bench/$program"; exit 1; }
done
offload=$build/offload/kelpy-offload
[ -x "$offload" ] || { say "missing $offload"; exit 1; }

# --- a world of its own --------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/kelpy-bench.XXXXXX")
# A backup folder on another device than $work: the memory file system, when
# there is one with room for the big file.
other=
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$work")" ] &&
    [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt $((3 * 1024 * 1024)) ]; then
    other=$(mktemp -d /dev/shm/kelpy-bench.XXXXXX)
fi
servers=()
cleanup() {
    for pid in "${servers[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
    [ -z "$other" ] || rm -rf "$other"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME=$work/home
export XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES='qt.qpa.*=false'
mkdir -p "$HOME/Desktop/DCIM" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dcim=$HOME/Desktop/DCIM

say "Preparing the cards in $work"
mkdir -p "$work/card" "$work/card1000" "$work/card302" "$work/card500"
head -c "$big_bytes" /dev/urandom >"$work/card/BIG.MP4"
head -c "$small_bytes" /dev/urandom >"$work/card/SMALL.MP4"
head -c "$tether_bytes" /dev/urandom >"$work/card/TETHER.MP4"
big_hash=$(xxhsum -q -H64 "$work/card/BIG.MP4" | cut -d' ' -f1)
python3 - "$work/card1000" "$browse_files" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(os.path.join(folder, f"20261218_{i:06d}.MP4"), "wb") as f:
        f.write(os.urandom(1024 + i))
PY
python3 - "$work/card500" "$list_files" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(os.path.join(folder, f"20261219_{i:06d}.MP4"), "wb") as f:
        f.write(os.urandom(1024 + i))
PY

# Starts a server in the background; its log goes to $work/<name>.log.
start_server() {
    local name=$1
    shift
    "$@" >"$work/$name.log" 2>&1 &
    servers+=("$!")
}

# The port a server has printed on a line matching pattern.
port_of() {
    local name=$1 pattern=$2 waited=0 port=
    while [ -z "$port" ]; do
        port=$(sed -nE "s/$pattern/\\1/p" "$work/$name.log" | head -n 1)
        if [ -z "$port" ]; then
            [ "$waited" -ge $((server_wait * 10)) ] && { say "$name did not start"; cat "$work/$name.log" >&2; exit 1; }
            sleep 0.1
            waited=$((waited + 1))
        fi
    done
    printf '%s' "$port"
}

sim=("python3" "$root/tools/kelpy_bench_sim.py" --no-stdin --camera-address 127.0.0.1 --camera-port 0)
start_server camera "${sim[@]}" --card "$work/card"
start_server camera1000 "${sim[@]}" --card "$work/card1000"
# One simulator that takes commands (faults, the tether) through a FIFO.
# Opened for reading and writing, so that neither side waits for the other.
mkfifo "$work/control"
exec 3<>"$work/control"
# (Its own line: a command put in the background gets /dev/null as its
# standard input unless it names one itself.)
python3 "$root/tools/kelpy_bench_sim.py" --keep-serving --camera-address 127.0.0.1 \
    --camera-port 0 --card "$work/card" <&3 >"$work/steered.log" 2>&1 &
servers+=("$!")
start_server camera302 "${sim[@]}" --card "$work/card302"
start_server camera500 "${sim[@]}" --card "$work/card500"
start_server silent "${sim[@]}" --card "$work/card" --camera-fault silent
# python3's own server on a folder where both request forms find the card:
# curl asks for /sd/DCIM/100PELAG/<name>, the program for the absolute URL,
# which this server maps to http:/127.0.0.1:<port>/sd/DCIM/100PELAG/<name>.
mkdir -p "$work/www/sd/DCIM" "$work/www/http:"
ln -s "$work/card" "$work/www/sd/DCIM/100PELAG"
start_server stock python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/www"

camera_port=$(port_of camera '^READY .*camera=([0-9]+).*')
camera1000_port=$(port_of camera1000 '^READY .*camera=([0-9]+).*')
steered_port=$(port_of steered '^READY .*camera=([0-9]+).*')
camera302_port=$(port_of camera302 '^READY .*camera=([0-9]+).*')
camera500_port=$(port_of camera500 '^READY .*camera=([0-9]+).*')
silent_port=$(port_of silent '^READY .*camera=([0-9]+).*')
stock_port=$(port_of stock '^Serving HTTP on 127\.0\.0\.1 port ([0-9]+).*')
ln -s .. "$work/www/http:/127.0.0.1:$stock_port"

# --- measuring ---------------------------------------------------------------
# The value of key in a file of "RESULT key value" lines.
value() { awk -v k="$2" '$1 == "RESULT" && $2 == k { print $3 }' "$1"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -n 1; }
calc() { awk "BEGIN { printf \"%.6g\", $* }"; }
met() { awk "BEGIN { print ($*) ? \"yes\" : \"no\" }"; }
now() { date +%s.%N; }
r1() { calc "int($1 * 10 + 0.5) / 10"; }
r2() { calc "int($1 * 100 + 0.5) / 100"; }
r3() { calc "int($1 * 1000 + 0.5) / 1000"; }
kB_MB() { r1 "$(calc "$1 / 1024")"; }
mb() { calc "$big_bytes / 1e6 / $1"; }
peer_words="curl -o + sync + dd nocache + xxhsum"

# Every download starts from a clean page cache: nothing of an earlier run
# is still waiting to be written back. The folder is emptied whole, its
# manifest and parts' folder too: an earlier run's record would make the file
# already downloaded.
fresh_target() {
    find "$dcim" -mindepth 1 -delete
    sync
}

# The camera's date of a card file, as its information gives it: the file's
# modification time, in seconds since 1970.
card_date() { stat -c %Y "$work/card/$1"; }

# ours <log> <port> <name> <bytes>
ours_download() {
    fresh_target
    timeout "$step_limit" "$bench/bench_download" "$2" "$3" "$4" "$(card_date "$3")" >"$1" 2>"$1.err" || {
        say "bench_download failed:"; cat "$1" "$1.err" >&2; exit 1; }
    cmp -s "$work/card/$3" "$dcim/$3" || { say "the program's copy of $3 differs"; exit 1; }
}

# curl_download <url> <name>: seconds on stdout, up to the file on disk and
# read back from there, as the program reports a file only then: sync FILE
# flushes that one file, dd drops its pages from the cache, and xxhsum reads
# and hashes it from the disk.
curl_download() {
    fresh_target
    local start sum
    start=$(now)
    timeout "$step_limit" curl -sSf -o "$dcim/$2" "$1"
    sync "$dcim/$2"
    dd if="$dcim/$2" iflag=nocache count=0 status=none
    sum=$(xxhsum -q -H64 "$dcim/$2" | cut -d' ' -f1)
    calc "$(now) - $start"
    echo
    cmp -s "$work/card/$2" "$dcim/$2" || { say "curl's copy of $2 differs"; exit 1; }
    [ "$2" != BIG.MP4 ] || [ "$sum" = "$big_hash" ] || { say "xxhsum's hash of $2 differs"; exit 1; }
}

# settings_file <file> <camera port> [<backup folder>]: the settings
# kelpy-offload reads, every host on loopback.
settings_file() {
    {
        printf '[camera]\naddress=127.0.0.1\nport=%s\n' "$2"
        printf '[control]\naddress=127.0.0.1\nport=9\n[ground]\naddress=127.0.0.1\nport=9\n'
        [ $# -lt 3 ] || printf '[download]\nbackup=%s\n' "$3"
    } >"$1"
}

# offload_download <log> <settings> [<backup>]: kelpy-offload from its start
# to its exit, fetching BIG.MP4 into DCIM (and the backup the settings name,
# made empty first: the program never makes it), seconds on stdout. Every
# copy is compared byte for byte.
offload_download() {
    local log=$1 settings=$2 start seconds folder
    shift 2
    for folder in "$@"; do
        rm -rf "$folder"
        mkdir -p "$folder"
    done
    fresh_target
    start=$(now)
    timeout "$step_limit" "$offload" --config "$settings" download BIG.MP4 --to "$dcim" \
        >"$log" 2>&1 || { say "kelpy-offload failed:"; cat "$log" >&2; exit 1; }
    seconds=$(calc "$(now) - $start")
    for folder in "$dcim" "$@"; do
        cmp -s "$work/card/BIG.MP4" "$folder/BIG.MP4" || { say "kelpy-offload's copy in $folder differs"; exit 1; }
    done
    printf '%s\n' "$seconds"
}

# steer <command>: tells the steered simulator and waits for its "ok:" line.
steer() {
    local before waited=0
    before=$(grep -c "^ok: $1\$" "$work/steered.log" || true)
    printf '%s\n' "$1" >&3
    while [ "$(grep -c "^ok: $1\$" "$work/steered.log" || true)" -le "$before" ]; do
        [ "$waited" -ge $((server_wait * 10)) ] && { say "the simulator did not take: $1"; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Body bytes the steered camera sent for name since line $2 of its log (a
# request whose reply was cut off by the client counts its whole file: its
# log line does not say how much went out).
sent_since() {
    tail -n +"$(($2 + 1))" "$work/steered.log" |
        awk -v n="$1" -v whole="$3" '$1 == "camera:" && $2 == "GET" && index($3, n) && $4 == "->" {
            s += ($6 ~ /^[0-9]+$/) ? $6 : whole } END { print s + 0 }'
}
log_lines() { wc -l <"$work/steered.log"; }

# The stalls of the downloads after the first ones.
again_stalls=
if wanted download; then
    declare -A seconds_ours seconds_curl stall_ours
    for server in camera stock; do
        seconds_ours[$server]=
        seconds_curl[$server]=
        stall_ours[$server]=
    done
    peaks=

    say "Downloading 1 GiB, $runs runs each"
    for run in $(seq 1 "$runs"); do
        for server in camera stock; do
            if [ "$server" = camera ]; then port=$camera_port; else port=$stock_port; fi
            log=$work/download-$server-$run.txt
            ours_download "$log" "$port" BIG.MP4 "$big_bytes"
            [ "$(value "$log" bar_exact)" = 1 ] || { say "the bar did not end at the exact total"; exit 1; }
            seconds_ours[$server]+="$(value "$log" download_s) "
            stall_ours[$server]+="$(value "$log" stall_ms) "
            peaks+="$(value "$log" peak_resident_kB) "
            theirs=$(curl_download "http://127.0.0.1:$port/sd/DCIM/100PELAG/BIG.MP4" BIG.MP4)
            seconds_curl[$server]+="$theirs "
            say "  run $run, $server: program $(value "$log" download_s) s," \
                "peak $(value "$log" peak_resident_kB) kB; $peer_words $theirs s"
        done
    done
fi

if wanted offload; then
    # kelpy-offload from its start to its exit: the card read, the download, the
    # flush and the read-back. Into one folder, into it and a backup on another
    # device, into it and a backup on its own disk, and curl: side by side in
    # each run.
    settings_file "$work/offload.ini" "$camera_port"
    settings_file "$work/offload-same.ini" "$camera_port" "$work/backup"
    [ -z "$other" ] || settings_file "$work/offload-other.ini" "$camera_port" "$other/backup"
    seconds_offload=
    seconds_other=
    seconds_same=
    seconds_offload_curl=
    say "Downloading 1 GiB with kelpy-offload into one folder, with a backup, and with curl, $runs runs"
    for run in $(seq 1 "$runs"); do
        one=$(offload_download "$work/offload-$run.txt" "$work/offload.ini")
        seconds_offload+="$one "
        line="  run $run: kelpy-offload $one s"
        if [ -n "$other" ]; then
            with=$(offload_download "$work/offload-other-$run.txt" "$work/offload-other.ini" "$other/backup")
            # Its memory back before the next copy.
            rm -rf "$other/backup"
            seconds_other+="$with "
            line+=", a backup on another device $with s ($(r2 "$(calc "$with / $one")") ×)"
        fi
        with=$(offload_download "$work/offload-same-$run.txt" "$work/offload-same.ini" "$work/backup")
        rm -rf "$work/backup"
        seconds_same+="$with "
        line+=", a backup on the same disk $with s ($(r2 "$(calc "$with / $one")") ×)"
        with=$(curl_download "http://127.0.0.1:$camera_port/sd/DCIM/100PELAG/BIG.MP4" BIG.MP4)
        seconds_offload_curl+="$with "
        say "$line; $peer_words $with s (kelpy-offload $(r2 "$(calc "$with / $one")") × as fast)"
    done
fi

if wanted hash; then
    say "Hashing 1 GiB in memory, $runs runs"
    hash_rates=
    for run in $(seq 1 "$runs"); do
        log=$work/hash-$run.txt
        timeout "$step_limit" "$bench/bench_hash" "$big_bytes" >"$log" 2>"$log.err" || {
            say "bench_hash failed:"; cat "$log" "$log.err" >&2; exit 1; }
        hash_rates+="$(value "$log" hash_GBps) "
        say "  run $run: $(value "$log" hash_GBps) GB/s"
    done
fi

if wanted again; then
    say "Downloading the downloaded 1 GiB file again"
    log=$work/download-again.txt
    ours_download "$log" "$steered_port" BIG.MP4 "$big_bytes"
    again_stalls+="$(value "$log" stall_ms) "
    mark=$(log_lines)
    timeout "$step_limit" "$bench/bench_download" "$steered_port" BIG.MP4 "$big_bytes" "$(card_date BIG.MP4)" \
        >"$log" 2>"$log.err" || { say "bench_download failed:"; cat "$log" "$log.err" >&2; exit 1; }
    again_s=$(value "$log" download_s)
    again_bytes=$(sent_since BIG.MP4 "$mark" "$big_bytes")
    again_stalls+="$(value "$log" stall_ms) "
    say "  $again_bytes bytes sent, $again_s s"
fi

if wanted resume; then
    say "Resuming 1 GiB after the camera cut it at half"
    fresh_target
    log=$work/download-cut.txt
    steer "camera-fault cut"
    timeout "$step_limit" "$bench/bench_download" "$steered_port" BIG.MP4 "$big_bytes" "$(card_date BIG.MP4)" cut \
        >"$log" 2>"$log.err" || {
        say "bench_download failed:"; cat "$log" "$log.err" >&2; exit 1; }
    resume_kept=$(value "$log" kept_bytes)
    again_stalls+="$(value "$log" stall_ms) "
    steer "camera-fault none"
    mark=$(log_lines)
    log=$work/download-resume.txt
    timeout "$step_limit" "$bench/bench_download" "$steered_port" BIG.MP4 "$big_bytes" "$(card_date BIG.MP4)" \
        >"$log" 2>"$log.err" || { say "bench_download failed:"; cat "$log" "$log.err" >&2; exit 1; }
    cmp -s "$work/card/BIG.MP4" "$dcim/BIG.MP4" || { say "the resumed copy differs"; exit 1; }
    resume_bytes=$(sent_since BIG.MP4 "$mark" "$big_bytes")
    again_stalls+="$(value "$log" stall_ms) "
    say "  $(kB_MB "$(calc "$resume_bytes / 1024")") MB sent, $(kB_MB "$(calc "($big_bytes - $resume_kept) / 1024")") MB missing"
fi

if wanted tether; then
    say "Downloading 128 MiB through a tether of $tether_rate bytes a second"
    steer "tether rate $tether_rate"
    log=$work/download-tether.txt
    ours_download "$log" "$steered_port" TETHER.MP4 "$tether_bytes"
    steer "tether rate off"
    tether_s=$(value "$log" download_s)
    again_stalls+="$(value "$log" stall_ms) "
    say "  $tether_s s"
    fresh_target
fi

if wanted download; then
    say "Downloading 8 MiB for the memory comparison"
    small_peaks=
    for run in $(seq 1 "$runs"); do
        log=$work/download-small-$run.txt
        ours_download "$log" "$camera_port" SMALL.MP4 "$small_bytes"
        small_peaks+="$(value "$log" peak_resident_kB) "
        say "  run $run: peak $(value "$log" peak_resident_kB) kB"
    done
    fresh_target
fi

if wanted browse; then
    say "Browsing $browse_files files, $runs runs each"
    browse_ours=
    browse_curl=
    browse_stalls=
    browse_first=
    mapfile -t names < <(ls "$work/card1000")
    base="http://127.0.0.1:$camera1000_port/cgi-bin/hi3510"
    for run in $(seq 1 "$runs"); do
        log=$work/browse-$run.txt
        timeout "$step_limit" "$bench/bench_browse" "$camera1000_port" "$browse_files" >"$log" 2>"$log.err" || {
            say "bench_browse failed:"; cat "$log" "$log.err" >&2; exit 1; }
        browse_ours+="$(value "$log" browse_s) "
        browse_stalls+="$(value "$log" stall_ms) "
        browse_first+="$(value "$log" first_row_shown_ms) "
        # The same 1002 requests, one curl each.
        start=$(now)
        curl -sSf -o /dev/null --globoff "$base/getfilecount.cgi?"
        curl -sSf -o /dev/null --globoff "$base/getfilelist.cgi?&-start=1&-end=$browse_files"
        for name in "${names[@]}"; do
            curl -sSf -o /dev/null --globoff "$base/getfileinfo.cgi?&-name=sd/DCIM/100PELAG/$name"
        done
        theirs=$(calc "$(now) - $start")
        browse_curl+="$theirs "
        say "  run $run: program $(value "$log" browse_s) s, curl loop $theirs s"
    done
fi

if wanted list; then
    say "Listing $list_files recorded recordings with 1 and $list_generations generations, $runs runs each"
    settings_file "$work/list.ini" "$camera500_port"
    for generations in 1 "$list_generations"; do
        into=$work/list$generations
        timeout "$step_limit" "$offload" --config "$work/list.ini" download --all --to "$into" \
            >"$work/list-download-$generations.txt" 2>&1 || {
            say "kelpy-offload download failed:"; cat "$work/list-download-$generations.txt" >&2; exit 1; }
        # The later generations as a verifying tool writes them: every file again.
        python3 - "$into/ascmhl" "$generations" <<'PY'
import hashlib, os, sys
folder, generations = sys.argv[1], int(sys.argv[2])
digits = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
def c4(data):
    number = int.from_bytes(hashlib.sha512(data).digest(), "big")
    text = ""
    while number:
        number, digit = divmod(number, 58)
        text = digits[digit] + text
    return "c4" + text.rjust(88, "1")
first = sorted(n for n in os.listdir(folder) if n.endswith(".mhl"))[0]
with open(os.path.join(folder, first), "rb") as f:
    body = f.read().replace(b'action="original"', b'action="verified"')
chain_path = os.path.join(folder, "ascmhl_chain.xml")
with open(chain_path, encoding="utf-8") as f:
    chain = f.read()
entries = ""
for number in range(2, generations + 1):
    name = "%04d%s" % (number, first[4:])
    with open(os.path.join(folder, name), "wb") as f:
        f.write(body)
    entries += ('  <hashlist sequencenr="%d">\n    <path>%s</path>\n    <c4>%s</c4>\n'
                '  </hashlist>\n' % (number, name, c4(body)))
with open(chain_path, "w", encoding="utf-8") as f:
    f.write(chain.replace("</ascmhldirectory>", entries + "</ascmhldirectory>"))
PY
        [ "$(ls "$into/ascmhl" | grep -c '\.mhl$')" = "$generations" ] || {
            say "the history of $into does not hold $generations generations"; exit 1; }
        list_seconds=
        for run in $(seq 1 "$runs"); do
            start=$(now)
            timeout "$step_limit" "$offload" --config "$work/list.ini" list --to "$into" \
                >"$work/list-$generations-$run.txt" 2>&1 || {
                say "kelpy-offload list failed:"; cat "$work/list-$generations-$run.txt" >&2; exit 1; }
            list_seconds+="$(calc "$(now) - $start") "
            # Every row downloaded: the history was read, and read right.
            [ "$(awk 'NR > 1 && $NF == "yes"' "$work/list-$generations-$run.txt" | wc -l)" = "$list_files" ] || {
                say "kelpy-offload list did not find every recording downloaded"; exit 1; }
        done
        declare "list_s_$generations=$(printf '%s\n' $list_seconds | median)"
        say "  $generations generations: $(printf '%s\n' $list_seconds | median) s"
    done
    rm -rf "$work/list1" "$work/list$list_generations"
fi

if wanted batch; then
    say "Downloading a card of $clip_files clips with kelpy-offload and with one curl, $runs runs each"
    mkdir -p "$work/clips"
    python3 - "$work/clips" "$clip_files" "$clip_bytes" "$clip_spread" <<'PY'
import os, sys
folder, count, size, spread = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
for i in range(count):
    with open(os.path.join(folder, f"20261220_{i:06d}.MP4"), "wb") as f:
        f.write(os.urandom(size + (i * 4096) % spread))
PY
    clips_size=$(du -sb "$work/clips" | cut -f1)
    start_server clips "${sim[@]}" --card "$work/clips"
    clips_port=$(port_of clips '^READY .*camera=([0-9]+).*')
    settings_file "$work/clips.ini" "$clips_port"
    # One curl process for every file, one URL and one output each: the
    # connection kept between them, nothing flushed, hashed or read back.
    mapfile -t clip_names < <(ls "$work/clips")
    for name in "${clip_names[@]}"; do
        printf 'url = "http://127.0.0.1:%s/sd/DCIM/100PELAG/%s"\noutput = "%s/%s"\n' \
            "$clips_port" "$name" "$dcim" "$name"
    done >"$work/clips.curl"
    # Every clip in DCIM as it is on the card.
    clips_there() {
        local name
        for name in "${clip_names[@]}"; do
            cmp -s "$work/clips/$name" "$dcim/$name" || { say "$1's copy of $name differs"; exit 1; }
        done
    }
    batch_ours=
    batch_curl=
    for run in $(seq 1 "$runs"); do
        fresh_target
        start=$(now)
        timeout "$step_limit" "$offload" --config "$work/clips.ini" download --all --to "$dcim" \
            >"$work/clips-$run.txt" 2>&1 || {
            say "kelpy-offload download --all failed:"; cat "$work/clips-$run.txt" >&2; exit 1; }
        ours=$(calc "$(now) - $start")
        clips_there kelpy-offload
        fresh_target
        start=$(now)
        timeout "$step_limit" curl -sSf --fail-early --config "$work/clips.curl"
        theirs=$(calc "$(now) - $start")
        clips_there curl
        batch_ours+="$ours "
        batch_curl+="$theirs "
        say "  run $run: kelpy-offload $ours s, one curl $theirs s ($(r2 "$(calc "$ours / $theirs")") ×)"
    done
    fresh_target
    rm -rf "$work/clips"
fi

if wanted delete; then
    say "Deleting $delete_files files, $runs runs"
    delete_ours=
    delete_stalls=
    for run in $(seq 1 "$runs"); do
        python3 - "$work/card302" "$delete_files" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(os.path.join(folder, f"20261218_{i:06d}.MP4"), "wb") as f:
        f.write(os.urandom(1024 + i))
PY
        log=$work/delete-$run.txt
        timeout "$step_limit" "$bench/bench_maintenance" "$camera302_port" delete "$delete_files" \
            >"$log" 2>"$log.err" || { say "bench_maintenance delete failed:"; cat "$log" "$log.err" >&2; exit 1; }
        [ -z "$(ls -A "$work/card302")" ] || { say "the delete left files on the card"; exit 1; }
        delete_ours+="$(value "$log" delete_s) "
        delete_stalls+="$(value "$log" stall_ms) "
        say "  run $run: program $(value "$log" delete_s) s"
    done
fi

if wanted format; then
    say "Format Card with a camera that does not answer ($silent_seconds s)"
    silent_log=$work/format-silent.txt
    timeout "$step_limit" "$bench/bench_maintenance" "$silent_port" format-silent "$silent_seconds" \
        >"$silent_log" 2>"$silent_log.err" || {
        say "bench_maintenance format-silent failed:"; cat "$silent_log" "$silent_log.err" >&2; exit 1; }
    say "  longest stall $(value "$silent_log" stall_ms) ms"
fi

if wanted link; then
    say "Link Device with hosts that do not answer"
    probe_log=$work/probe.txt
    timeout "$step_limit" "$bench/bench_link" probe >"$probe_log" 2>"$probe_log.err" || {
        say "bench_link probe failed:"; cat "$probe_log" "$probe_log.err" >&2; exit 1; }
    say "  longest stall $(value "$probe_log" probe_stall_ms) ms, \"Link Fail!\" after $(value "$probe_log" probe_result_ms) ms"

    say "Link loss, three rounds each (about 40 s)"
    loss_log=$work/loss.txt
    timeout "$step_limit" "$bench/bench_link" loss >"$loss_log" 2>"$loss_log.err" || {
        say "bench_link loss failed:"; cat "$loss_log" "$loss_log.err" >&2; exit 1; }
    say "  silent: $(value "$loss_log" loss_silent_ms) ms, closed: $(value "$loss_log" loss_close_ms) ms"

    say "CPU time over $idle_seconds s with both hosts unreachable"
    idle_log=$work/idle.txt
    timeout "$step_limit" "$bench/bench_link" idle "$idle_seconds" >"$idle_log" 2>"$idle_log.err" || {
        say "bench_link idle failed:"; cat "$idle_log" "$idle_log.err" >&2; exit 1; }
    say "  $(value "$idle_log" idle_cpu_s) s"
fi

# --- figures -----------------------------------------------------------------
if [ -n "$only" ]; then
    say "Only the steps $only: no report written"
    exit 0
fi
declare -A tp_ours tp_curl ratio
for server in camera stock; do
    tp_ours[$server]=$(mb "$(printf '%s\n' ${seconds_ours[$server]} | median)")
    tp_curl[$server]=$(mb "$(printf '%s\n' ${seconds_curl[$server]} | median)")
    ratio[$server]=$(calc "${tp_ours[$server]} / ${tp_curl[$server]}")
done
tp_offload=$(mb "$(printf '%s\n' $seconds_offload | median)")
tp_offload_curl=$(mb "$(printf '%s\n' $seconds_offload_curl | median)")
ratio_offload=$(calc "$tp_offload / $tp_offload_curl")
peak=$(printf '%s\n' $peaks | largest)
small_peak=$(printf '%s\n' $small_peaks | largest)
growth=$(calc "$peak - $small_peak")
b_ours=$(printf '%s\n' $browse_ours | median)
b_curl=$(printf '%s\n' $browse_curl | median)
b_ratio=$(calc "$b_ours / $b_curl")
b_first=$(printf '%s\n' $browse_first | median)
stall_download=$(printf '%s\n' ${stall_ours[camera]} ${stall_ours[stock]} $again_stalls | largest)
again_share=$(calc "$again_bytes / $big_bytes")
missing=$(calc "$big_bytes - $resume_kept")
resume_limit=$(calc "$big_bytes / 2 + $goal_resume_extra * $big_bytes")
tether_ideal=$(calc "$tether_bytes / $tether_rate")
tether_ratio=$(calc "$tether_s / $tether_ideal")
stall_browse=$(printf '%s\n' $browse_stalls | largest)
d_ours=$(printf '%s\n' $delete_ours | median)
stall_delete=$(printf '%s\n' $delete_stalls | largest)
stall_silent=$(value "$silent_log" stall_ms)
stall_probe=$(value "$probe_log" probe_stall_ms)
probe_result=$(value "$probe_log" probe_result_ms)
loss_silent=$(value "$loss_log" loss_silent_ms)
loss_close=$(value "$loss_log" loss_close_ms)
idle_cpu=$(value "$idle_log" idle_cpu_s)
single_s=$(printf '%s\n' $seconds_offload | median)
same_s=$(printf '%s\n' $seconds_same | median)
same_ratio=$(calc "$same_s / $single_s")
if [ -n "$other" ]; then
    backup_s=$(printf '%s\n' $seconds_other | median)
    backup_ratio=$(calc "$backup_s / $single_s")
    backup_where="another device ($(df -PT "$other" | awk 'NR == 2 { print $2 }') in /dev/shm)"
else
    backup_s=$same_s
    backup_ratio=$same_ratio
    backup_where="the same disk (no other device here)"
fi
hash_GBps=$(printf '%s\n' $hash_rates | median)
list_one=$list_s_1
list_many_var=list_s_$list_generations
list_many=${!list_many_var}
list_ratio=$(calc "$list_many / $list_one")
batch_s=$(printf '%s\n' $batch_ours | median)
batch_curl_s=$(printf '%s\n' $batch_curl | median)
batch_ratio=$(calc "$batch_s / $batch_curl_s")

cpu=$(sed -nE 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
curl_version=$(curl --version | head -n 1 | cut -d' ' -f1-2)
python_version=$(python3 --version)
disk=$(df -hT "$HOME" | awk 'NR == 2 { print $2 }')

row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }
{
    echo "# Benchmarks"
    echo
    echo "Written by \`bash bench/run.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC')."
    echo
    echo "- Machine: $(nproc) CPUs, $cpu, $memory memory"
    echo "- System: Linux $(uname -r); downloads written to $disk"
    echo "- Peers: $curl_version; $python_version (http.server and the bench simulator)"
    echo "- Every server listens on 127.0.0.1; the window runs on the offscreen platform."
    echo
    echo "| Figure | KELPY-DownLoad | Peer, same run | Ratio | Goal | Met |"
    echo "|---|---|---|---|---|---|"
    row "Download of 1 GiB from the bench simulator, flushed and read back from disk" \
        "$(r1 "${tp_ours[camera]}") MB/s" \
        "$peer_words: $(r1 "${tp_curl[camera]}") MB/s" "$(r2 "${ratio[camera]}")" \
        "≥ $goal_download_ratio × curl" "$(met "${ratio[camera]} >= $goal_download_ratio")"
    row "Download of 1 GiB from python3 http.server, flushed and read back from disk" \
        "$(r1 "${tp_ours[stock]}") MB/s" \
        "$peer_words: $(r1 "${tp_curl[stock]}") MB/s" "$(r2 "${ratio[stock]}")" \
        "≥ $goal_download_ratio × curl" "$(met "${ratio[stock]} >= $goal_download_ratio")"
    row "\`kelpy-offload download\` of 1 GiB from the bench simulator, start to exit" \
        "$(r1 "$tp_offload") MB/s" \
        "$peer_words: $(r1 "$tp_offload_curl") MB/s" "$(r2 "$ratio_offload")" \
        "≥ $goal_offload_ratio × curl" "$(met "$ratio_offload >= $goal_offload_ratio")"
    row "\`kelpy-offload download\` of 1 GiB into a folder and a backup on $backup_where, each copy read back, start to exit" \
        "$(r2 "$backup_s") s" "one folder: $(r2 "$single_s") s" "$(r2 "$backup_ratio")" \
        "≤ $goal_backup_ratio × one folder" "$(met "$backup_ratio <= $goal_backup_ratio")"
    row "\`kelpy-offload download --all\` of a card of $clip_files clips ($(r1 "$(calc "$clips_size / 1e9")") GB), start to exit" \
        "$(r2 "$batch_s") s" "one curl, $clip_files URLs, nothing flushed or checked: $(r2 "$batch_curl_s") s" \
        "$(r2 "$batch_ratio")" "≤ $goal_batch_ratio × curl" "$(met "$batch_ratio <= $goal_batch_ratio")"
    row "XXH64 of 1 GiB in memory" "$(r2 "$hash_GBps") GB/s" "—" "—" "≥ $goal_hash_GBps GB/s" \
        "$(met "$hash_GBps >= $goal_hash_GBps")"
    row "Second download of the downloaded 1 GiB file" \
        "$again_bytes bytes sent, $(r3 "$again_s") s" "—" "$(r3 "$again_share") of the bytes" \
        "< 1 % of the bytes and < $goal_again_s s" \
        "$(met "$again_share < $goal_again_share && $again_s < $goal_again_s")"
    row "Resume of 1 GiB after a cut at half" "$(kB_MB "$(calc "$resume_bytes / 1024")") MB sent" \
        "missing: $(kB_MB "$(calc "$missing / 1024")") MB" \
        "$(r3 "$(calc "$resume_bytes / $big_bytes")") of the file" \
        "≤ half + 1 % ($(kB_MB "$(calc "$resume_limit / 1024")") MB)" \
        "$(met "$resume_bytes <= $resume_limit")"
    row "Download of 128 MiB through a 10 MB/s tether" "$(r2 "$tether_s") s" \
        "size / rate: $(r2 "$tether_ideal") s" "$(r3 "$tether_ratio")" \
        "≤ $goal_tether_ratio × size / rate" "$(met "$tether_ratio <= $goal_tether_ratio")"
    row "Peak resident memory (VmHWM) during a 1 GiB download" "$(kB_MB "$peak") MB" \
        "8 MiB download: $(kB_MB "$small_peak") MB" "+$(kB_MB "$growth") MB" \
        "≤ $((goal_growth_kB / 1024)) MB more" "$(met "$growth <= $goal_growth_kB")"
    row "Browse of $browse_files files (1002 requests)" "$(r2 "$b_ours") s" \
        "curl loop: $(r2 "$b_curl") s" "$(r2 "$b_ratio")" "≤ $goal_browse_ratio × curl" \
        "$(met "$b_ratio <= $goal_browse_ratio")"
    row "\`kelpy-offload list\` of $list_files recorded recordings, $list_generations generations in the history, start to exit" \
        "$(r2 "$list_many") s" "1 generation: $(r2 "$list_one") s" "$(r2 "$list_ratio")" \
        "≤ $goal_list_ratio × 1 generation" "$(met "$list_ratio <= $goal_list_ratio")"
    row "Longest GUI stall during the downloads (all of the above)" "$(r1 "$stall_download") ms" "—" "—" \
        "≤ $goal_stall_ms ms" "$(met "$stall_download <= $goal_stall_ms")"
    row "Longest GUI stall during the browse of $browse_files files" "$(r1 "$stall_browse") ms" \
        "—" "—" "≤ $goal_stall_ms ms" "$(met "$stall_browse <= $goal_stall_ms")"
    row "Longest GUI stall during Delete File of $delete_files files" "$(r1 "$stall_delete") ms" \
        "—" "—" "≤ $goal_stall_ms ms" "$(met "$stall_delete <= $goal_stall_ms")"
    row "Longest GUI stall while Format Card waits for a silent camera ($silent_seconds s)" \
        "$(r1 "$stall_silent") ms" "—" "—" "≤ $goal_stall_ms ms" \
        "$(met "$stall_silent <= $goal_stall_ms")"
    row "Longest GUI stall during a Link Device click, hosts not answering" \
        "$(r1 "$stall_probe") ms" "—" "—" "≤ $goal_stall_ms ms" \
        "$(met "$stall_probe <= $goal_stall_ms")"
    row "Control host falls silent → \"Link Fail!\"" "$(r1 "$loss_silent") ms" "—" "—" \
        "≤ $goal_loss_ms ms" "$(met "$loss_silent <= $goal_loss_ms")"
    row "Control host closes the connection → \"Link Fail!\"" "$(r1 "$loss_close") ms" "—" "—" \
        "≤ $goal_loss_ms ms" "$(met "$loss_close <= $goal_loss_ms")"
    row "CPU time in $idle_seconds s, both hosts unreachable after a link" "$(r3 "$idle_cpu") s" \
        "—" "—" "< $goal_idle_cpu_s s" "$(met "$idle_cpu < $goal_idle_cpu_s")"
    echo
    echo "Also seen: the first browsed row showed its cells after $(r1 "$b_first") ms; the"
    echo "Link Device click with hosts that do not answer showed \"Link Fail!\" after"
    echo "$(r1 "$probe_result") ms; deleting $delete_files files took $(r2 "$d_ours") s; with the"
    echo "backup on the main folder's own disk \`kelpy-offload download\` of the 1 GiB took"
    echo "$(r2 "$same_s") s, $(r2 "$same_ratio") × one folder (that disk writes and reads everything twice)."
    echo
    echo "Downloads, batches, browses, deletes and hashes are the median of $runs runs (the second"
    echo "download, the resume and the tether: one run each), stalls the largest of"
    echo "all runs, link loss the largest of three rounds."
    echo
    echo "<!-- bench/run.sh writes everything above this line and keeps what follows. -->"
    if [ -f "$report" ] && grep -q '^<!-- bench/run.sh writes' "$report"; then
        sed -n '/^<!-- bench\/run.sh writes/,$p' "$report" | tail -n +2
    fi
} >"$report.new"
mv "$report.new" "$report"
sed -n '/^| Figure/,/^$/p' "$report"
say "Report written to $report"
