# Shared helpers for scripts/run-example and scripts/test.  Source, don't run.
# shellcheck shell=bash

# Repository root: the parent of the directory holding this file.
VEK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VEK_DEPS_FILE="$VEK_ROOT/scripts/deps.txt"

log() { printf '==> %s\n' "$*"; }

# vek_step TITLE COMMAND...: runs the command (stdin from /dev/null) and
# notes how long it took, for vek_step_summary.
VEK_STEPS=()
vek_step() {
    local title="$1"; shift
    log "$title"
    local start=$SECONDS
    "$@" </dev/null
    VEK_STEPS+=("$(printf '%5d s  %s' $((SECONDS - start)) "$title")")
}
vek_step_summary() {
    log "Time of each step"
    printf '    %s\n' "${VEK_STEPS[@]}"
}
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Print the package names in scripts/deps.txt, one per line.
vek_deps() {
    [[ -r "$VEK_DEPS_FILE" ]] || die "missing package list $VEK_DEPS_FILE"
    sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$VEK_DEPS_FILE"
}

# True when the Debian package $1 is fully installed.
vek_pkg_installed() {
    [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" == "ii"* ]]
}

# Install the packages of scripts/deps.txt that are not installed yet.
# Does no apt work at all when everything is present.
vek_ensure_deps() {
    command -v dpkg-query >/dev/null || die "dpkg-query not found: these scripts expect Debian 12"
    local pkg missing=() all=()
    mapfile -t all < <(vek_deps)
    for pkg in "${all[@]}"; do
        vek_pkg_installed "$pkg" || missing+=("$pkg")
    done
    if ((${#missing[@]} == 0)); then
        log "All ${#all[@]} packages from scripts/deps.txt are installed"
        return 0
    fi
    log "Missing packages: ${missing[*]}"
    if [[ "$(id -u)" -ne 0 ]]; then
        printf '%s\n' "Not running as root. Install them with:" \
            "  sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" \
            "then run this script again." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    log "apt-get update"
    apt-get update -q </dev/null
    log "apt-get install ${missing[*]}"
    apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
    for pkg in "${missing[@]}"; do
        vek_pkg_installed "$pkg" || die "package $pkg is still not installed"
    done
}

# vek_configure_build DIR [cmake args...]: configure DIR with Ninja and build it.
vek_configure_build() {
    local dir="$1"; shift
    local cache="$VEK_ROOT/$dir/CMakeCache.txt"
    # A tree configured with another generator cannot be reconfigured for Ninja.
    if [[ -f "$cache" ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
        log "Removing $dir/CMakeCache.txt (made with another generator)"
        rm -rf "$cache" "$VEK_ROOT/$dir/CMakeFiles"
    fi
    log "Configuring $dir"
    cmake -S "$VEK_ROOT" -B "$VEK_ROOT/$dir" -G Ninja "$@" </dev/null
    log "Building $dir"
    cmake --build "$VEK_ROOT/$dir" </dev/null
}

# The main Release build in build/.  The full build is the default; extra
# cmake arguments can be given in VEK_CMAKE_ARGS (split at spaces), e.g.
#   VEK_CMAKE_ARGS=-DVEK_BUILD_GUI=OFF ./scripts/test
vek_build_main() {
    local extra=()
    read -r -a extra <<<"${VEK_CMAKE_ARGS:-}"
    vek_configure_build build \
        -DCMAKE_BUILD_TYPE=Release \
        -DVEK_BUILD_GUI=ON -DVEK_BUILD_TESTS=ON -DVEK_BUILD_BENCH=ON -DVEK_SANITIZE=OFF \
        "${extra[@]}"
}
