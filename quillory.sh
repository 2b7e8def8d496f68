#!/usr/bin/env bash
# Quillory's one entry point on Debian 12: installs the missing packages of packages.txt,
# builds with the CMake presets (CMakePresets.json) and runs the application or the checks.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD="$ROOT/build"

usage() {
    cat <<'USAGE'
Usage: ./quillory.sh COMMAND [ARGS...]

  run [files...]          build the application and start it with the given project files
  test [ctest args]       build and run every test (ctest)
  asan [ctest args]       build the core layers with AddressSanitizer/UBSan and run their tests
  bench [benchmark args]  build the benchmarks in release mode and run them all;
                          JSON results go to build/bench/bench-results/
  fuzz [target] [secs]    build the libFuzzer targets with clang and run one or all of them
                          (default: all, 60 seconds each)
  package                 build in release mode and make the Debian package
                          build/package/quillory_<version>_<arch>.deb (cpack)

Every command first installs what packages.txt lists and the machine lacks (apt-get).
Set QUILLORY_SKIP_INSTALL=1 to skip that step.
USAGE
}

say() { printf '==> %s\n' "$*"; }
die() { printf 'quillory.sh: %s\n' "$*" >&2; exit 1; }

jobs() { nproc 2>/dev/null || echo 2; }

required_packages() {
    sed -e 's/#.*//' -e 's/[[:space:]]//g' "$ROOT/packages.txt" | grep -v '^$'
}

install_missing_packages() {
    [ "${QUILLORY_SKIP_INSTALL:-0}" = 1 ] && return 0
    command -v dpkg-query >/dev/null || die "dpkg-query not found: this script expects Debian 12"

    local missing=() pkg
    while read -r pkg; do
        if [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" != installed ]; then
            missing+=("$pkg")
        fi
    done < <(required_packages)
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || die "not root and no sudo: install as root: ${missing[*]}"
        sudo=(sudo)
    fi
    say "Installing missing packages: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure_and_build PRESET [cmake --build args...]
configure_and_build() {
    local preset=$1
    shift
    say "Configuring preset $preset"
    (cd "$ROOT" && cmake --preset "$preset")
    say "Building preset $preset"
    (cd "$ROOT" && cmake --build --preset "$preset" "$@")
}

# run_tests PRESET [ctest args...]
run_tests() {
    local preset=$1
    shift
    say "Testing preset $preset"
    (cd "$ROOT" && ctest --preset "$preset" -j "$(jobs)" "$@")
}

cmd_run() {
    install_missing_packages
    configure_and_build default --target quillory
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
        say "No display found; on a machine without one try: xvfb-run -a ./quillory.sh run"
    fi
    exec "$BUILD/default/bin/quillory" "$@"
}

cmd_test() {
    install_missing_packages
    configure_and_build default
    run_tests default "$@"
}

cmd_asan() {
    install_missing_packages
    configure_and_build asan
    run_tests asan "$@"
}

cmd_bench() {
    install_missing_packages
    configure_and_build bench
    local dir="$BUILD/bench/bin/benchmarks" results="$BUILD/bench/bench-results" exe name found=0
    mkdir -p "$results"
    for exe in "$dir"/bench_*; do
        [ -f "$exe" ] && [ -x "$exe" ] || continue
        found=1
        name=$(basename "$exe")
        say "Benchmark $name"
        "$exe" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@"
    done
    [ $found = 1 ] || die "no benchmark executables in $dir"
    say "JSON results in $results"
}

cmd_fuzz() {
    local target="" seconds=60
    if [ $# -gt 0 ] && [[ ! $1 =~ ^[0-9]+$ ]]; then
        target=$1
        shift
    fi
    if [ $# -gt 0 ]; then
        [[ $1 =~ ^[0-9]+$ ]] || die "fuzz: seconds must be a number: $1"
        seconds=$1
        shift
    fi
    [ $# -eq 0 ] || die "fuzz: too many arguments"
    [ "$target" = all ] && target=""

    install_missing_packages
    configure_and_build fuzz

    local dir="$BUILD/fuzz/bin/fuzz" targets=() exe
    for exe in "$dir"/fuzz_*; do
        [ -f "$exe" ] && [ -x "$exe" ] || continue
        if [ -z "$target" ] || [ "$(basename "$exe")" = "$target" ]; then
            targets+=("$exe")
        fi
    done
    if [ ${#targets[@]} -eq 0 ]; then
        [ -z "$target" ] || die "fuzz: no fuzz target named $target in $dir"
        say "No fuzz targets yet (tests/fuzz/ defines none)"
        return 0
    fi

    local name corpus artifacts seeds status=0
    for exe in "${targets[@]}"; do
        name=$(basename "$exe")
        # New inputs go to the build's corpus; the seed folder in the source tree is only read.
        corpus="$BUILD/fuzz/corpus/$name"
        artifacts="$BUILD/fuzz/artifacts/$name"
        seeds="$ROOT/tests/fuzz/corpus/$name"
        mkdir -p "$corpus" "$artifacts"
        local dirs=("$corpus")
        [ -d "$seeds" ] && dirs+=("$seeds")
        # A dictionary next to the target's sources helps it past keywords (rtf.dict for fuzz_rtf*).
        local opts=(-max_total_time="$seconds" -artifact_prefix="$artifacts/" -rss_limit_mb=2048 -entropic=0)
        local dict
        for dict in "$ROOT"/tests/fuzz/*/"${name#fuzz_}".dict "$ROOT"/tests/fuzz/*/"$(echo "${name#fuzz_}" | sed 's/d$//')".dict; do
            if [ -f "$dict" ]; then opts+=(-dict="$dict"); break; fi
        done
        say "Fuzzing $name for $seconds s"
        "$exe" "${opts[@]}" "${dirs[@]}" || {
            status=1
            printf 'quillory.sh: %s found a failure; the input is in %s\n' "$name" "$artifacts" >&2
        }
    done
    return $status
}

cmd_package() {
    [ $# -eq 0 ] || die "package: no arguments expected"
    install_missing_packages
    configure_and_build package
    say "Packaging"
    local dir="$BUILD/package" deb
    rm -f "$dir"/quillory_*.deb
    (cd "$ROOT" && cpack --preset package)
    for deb in "$dir"/quillory_*.deb; do
        [ -f "$deb" ] || die "package: cpack wrote no package to $dir"
        say "Package: $deb"
        say "Install it with: sudo apt-get install $deb"
    done
}

main() {
    [ $# -gt 0 ] || { usage; exit 2; }
    local command=$1
    shift
    case $command in
        run) cmd_run "$@" ;;
        test) cmd_test "$@" ;;
        asan) cmd_asan "$@" ;;
        bench) cmd_bench "$@" ;;
        fuzz) cmd_fuzz "$@" ;;
        package) cmd_package "$@" ;;
        -h | --help | help) usage ;;
        *) usage >&2; exit 2 ;;
    esac
}

main "$@"
