#!/usr/bin/env bash
# Screenshots of the main window while a long command runs (the consensus of
# many generated specimens), with its progress bar and Cancel button, in the
# default style and in a dark one. Taken under Xvfb with openbox for the title
# bars, from a build in build/.
# Usage: scripts/screenshots-running.sh [OUTPUT_FOLDER]   (default: out/screenshots)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
OUT=${OUT:-${1:-out/screenshots}}
PREVIEW=build/src/app/desktop/vek-main-preview
[[ -x "$PREVIEW" ]] || { echo "build first: $PREVIEW is missing" >&2; exit 1; }
command -v openbox > /dev/null || { echo "openbox is missing: apt-get install openbox" >&2; exit 1; }
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

# Runs inside the X server: one screenshot per style.
shoot_all() {
    openbox > /dev/null 2>&1 &
    local wm=$!
    sleep 1
    local style name log pid
    for style in "Iceberg Classico" "Midnight Graphite"; do
        name=$(echo "$style" | tr 'A-Z ' 'a-z-')
        log=$(mktemp)
        "$PREVIEW" --running 200000 --theme "$style" > "$log" &
        pid=$!
        for _ in $(seq 1 600); do
            grep -q . "$log" && break
            sleep 0.1
        done
        if grep -q running "$log"; then
            sleep 0.5
            import -window root "$OUT/running-$name.png"
        else
            echo "the command ended before the screenshot of $style" >&2
        fi
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
        rm -f "$log"
    done
    kill "$wm" 2> /dev/null || true
}
if [[ "${1:-}" == --inside-x ]]; then
    shoot_all
    exit 0
fi
export PREVIEW OUT
xvfb-run -a -s "-screen 0 1024x640x24" "$0" --inside-x
echo "Screenshots in $OUT: $(cd "$OUT" && echo running-*.png)"
