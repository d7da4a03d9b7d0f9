#!/usr/bin/env bash
# Screenshots of the shell windows (report listing, About box, window-style
# dialog in the default and in a dark style, help) and the first page of an
# exported report PDF, taken under Xvfb.
# Usage: scripts/screenshots-shell.sh [OUTPUT_FOLDER]   (default: out/screenshots-shell)
# The build folder is $BUILD (default: build); vek-shell-preview is built there if missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
OUT=${1:-out/screenshots-shell}
BUILD=${BUILD:-build}
PREVIEW=$BUILD/src/app/ui/vek-shell-preview
if [[ ! -x "$PREVIEW" ]]; then
    [[ -f "$BUILD/build.ninja" ]] || { echo "configure $BUILD first (cmake -G Ninja)" >&2; exit 1; }
    ninja -C "$BUILD" -j2 vek-shell-preview
fi
mkdir -p "$OUT"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
DARK="Midnight Graphite"

run_in_x() { xvfb-run -a -s "-screen 0 1280x800x24" "$@"; }

# Each window grabbed by itself (no title bars: plain Xvfb has no window manager).
run_in_x "$PREVIEW" --window report --out "$OUT/report.png"
run_in_x "$PREVIEW" --window report --theme "$DARK" --out "$OUT/report-dark.png"
run_in_x "$PREVIEW" --window about --out "$OUT/about.png"
run_in_x "$PREVIEW" --window about --theme "$DARK" --out "$OUT/about-dark.png"
run_in_x "$PREVIEW" --window styles --out "$OUT/styles.png"
run_in_x "$PREVIEW" --window styles --theme "$DARK" --select "Sandstone" --out "$OUT/styles-dark.png"
run_in_x "$PREVIEW" --window help --topic 16 --out "$OUT/help-topic16.png"
run_in_x "$PREVIEW" --window help --theme "$DARK" --topic 1 --out "$OUT/help-dark.png"

# The whole X screen with the dark report window on it, as `import` sees it.
run_in_x bash -c '"$1" --window report --theme "$2" & pid=$!; sleep 2; import -window root "$3"; kill "$pid"' \
    _ "$PREVIEW" "$DARK" "$OUT/screen-report-dark.png"

# A report of three pages as PDF, and its first and last page as pictures.
QT_QPA_PLATFORM=offscreen "$PREVIEW" --window report --lines 120 --pdf "$OUT/report.pdf"
pdfinfo "$OUT/report.pdf" | grep -E '^(Pages|Page size):'
pdftoppm -png -r 70 -f 1 -l 1 "$OUT/report.pdf" "$OUT/report-pdf-first"
pdftoppm -png -r 70 -f 3 -l 3 "$OUT/report.pdf" "$OUT/report-pdf-last"

echo "Screenshots in $OUT: $(cd "$OUT" && echo *.png)"
