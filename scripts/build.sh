#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KELPY_BUILD_DIR).
#   bash scripts/build.sh [--target NAME] [cmake configure options...]
# The configure options (-DKELPY_SANITIZE=thread, say) are kept in the build
# folder; cmake configures again whenever they differ from the last configure's
# or there is no cache, and otherwise only builds. An -D option given last
# time but not this time is removed from the cache, so its default applies
# again. --target builds that target alone instead of everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELPY_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)

target=()
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
while [ $# -gt 0 ]; do
    case $1 in
        --target)
            [ $# -ge 2 ] || { echo "build.sh: --target needs a name" >&2; exit 2; }
            target=(--target "$2")
            shift 2
            ;;
        *)
            options+=("$1")
            shift
            ;;
    esac
done

# The options of the last successful configure, one a line.
record=$build/kelpy-configure-options
wanted=$(printf '%s\n' "${options[@]}")

# -DNAME=VALUE or -DNAME:TYPE=VALUE gives NAME.
option_name() {
    local name=${1#-D}
    name=${name%%=*}
    printf '%s\n' "${name%%:*}"
}

if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$record" ] || [ "$(cat "$record")" != "$wanted" ]; then
    dropped=()
    if [ -f "$build/CMakeCache.txt" ] && [ -f "$record" ]; then
        declare -A given=()
        for option in "${options[@]}"; do
            case $option in -D?*) given[$(option_name "$option")]=1 ;; esac
        done
        while IFS= read -r option; do
            case $option in
                -D?*)
                    name=$(option_name "$option")
                    [ -n "${given[$name]:-}" ] || dropped+=("-U$name")
                    ;;
            esac
        done <"$record"
    fi
    rm -f "$record"
    cmake -S "$root" -B "$build" "${dropped[@]}" "${options[@]}"
    printf '%s\n' "$wanted" >"$record"
fi
cmake --build "$build" --parallel "$jobs" "${target[@]}"
