#!/usr/bin/env bash
# Screenshots of the main window in the loading stages R0, R2 and C1 and of
# the report window after an analysis, taken under Xvfb from a build in build/.
# Usage: scripts/screenshots-main [OUTPUT_FOLDER]   (default: out/screenshots)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
OUT=${1:-out/screenshots}
PREVIEW=build/src/app/desktop/vek-main-preview
[[ -x "$PREVIEW" ]] || { echo "build first: $PREVIEW is missing" >&2; exit 1; }
mkdir -p "$OUT"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
shoot() {
    xvfb-run -a -s "-screen 0 1280x800x24" "$PREVIEW" "$@"
}
for stage in R0 R2 C1; do
    shoot --stage "$stage" --out "$OUT/main-$stage.png"
done
shoot --stage C1 --report --out "$OUT/report-C1.png"
echo "Screenshots in $OUT: $(cd "$OUT" && echo *.png)"
