#!/usr/bin/env bash
# Screenshots of the plot windows (the relative warps window too) and their option dialogs on the fish
# (grid and vector mode, labels on, a partial warp, a principal warp, each
# dialog in both layouts), at 100 % and at 200 % (QT_SCALE_FACTOR=2), taken
# under Xvfb.
# Usage: scripts/screenshots-plots.sh [OUTPUT_FOLDER]   (default: out/screenshots-plots)
# The build folder is $BUILD (default: build); vek-plots-preview is built there if missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
OUT=${1:-out/screenshots-plots}
BUILD=${BUILD:-build}
PREVIEW=$BUILD/src/app/desktop/vek-plots-preview
if [[ ! -x "$PREVIEW" ]]; then
    [[ -f "$BUILD/build.ninja" ]] || { echo "configure $BUILD first (cmake -G Ninja)" >&2; exit 1; }
    ninja -C "$BUILD" -j2 vek-plots-preview
fi
mkdir -p "$OUT"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

shoot() {  # NAME ARGS...
    local name=$1
    shift
    xvfb-run -a -s "-screen 0 1600x1000x24" "$PREVIEW" "$@" --out "$OUT/$name.png"
    QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x1600x24" "$PREVIEW" "$@" --out "$OUT/$name-200.png"
}

shoot specimen-reference --window specimen --labels --links
shoot specimen-data --window data --labels
shoot spline-grid --window spline --labels --links
shoot spline-vectors --window spline --labels --vectors
shoot spline-factor3 --window spline --factor 3
shoot partial-warp --window partial --item 3 --labels
shoot partial-warp-vectors --window partial --item 3 --labels --vectors
shoot principal-warp --window principal --warp 2 --labels
shoot principal-warp-vectors --window principal --warp 2 --labels --vectors
shoot relative-warps --window relative --alpha 1 --sd 2
shoot relative-warps-specimen --window relative --alpha 0 --point 5 --labels
shoot dialog-specimen --window specimen --dialog
shoot dialog-spline-grid --window spline --dialog
shoot dialog-spline-vectors --window spline --vectors --dialog
shoot dialog-partial-grid --window partial --dialog
shoot dialog-partial-vectors --window partial --vectors --dialog
shoot dialog-principal-grid --window principal --dialog
shoot dialog-principal-vectors --window principal --vectors --dialog
shoot dialog-spline-dark --window spline --dialog --window-style "Midnight Graphite"
shoot partial-warp-dark --window partial --item 3 --labels --window-style "Midnight Graphite"
echo "Screenshots in $OUT: $(cd "$OUT" && echo *.png)"
