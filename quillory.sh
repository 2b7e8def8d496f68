#!/usr/bin/env bash
# Quillory's one entry point on Debian 12: installs the missing packages of packages.txt,
# builds with the CMake presets (CMakePresets.json) and runs the application or the checks.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD="$ROOT/build"

usage() {
    cat <<'USAGE'
Usage: ./quillory.sh COMMAND [ARGS...]

  run [--headless] [files...]
                          build every program (into build/default/bin/) and start the
                          application with the given project files; --headless starts it on
                          a virtual display of its own, for a machine without one
  cli ARGS...             build and run the command-line tool, e.g. cli dump --json FILE
  mdimport FILE...        build and run the importer's host tool on project files
  test [ctest args]       build and run every test (ctest), e.g. test -L indexer, test -R cli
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
        say "Installing ${#missing[@]} missing packages with sudo (it asks for your password once)"
    else
        say "Installing ${#missing[@]} missing packages"
    fi
    say "${missing[*]}"
    # One sudo call for the update and the install, so the password is asked for once.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive sh -c \
        'apt-get update && apt-get install -y --no-install-recommends "$@"' sh "${missing[@]}"
}

# configure_and_build PRESET [cmake --build args...]
# Configures only a new build folder or after CMakePresets.json changed; the build itself
# re-runs CMake when a CMakeLists.txt changes.
configure_and_build() {
    local preset=$1
    shift
    local ninja="$BUILD/$preset/build.ninja"
    if [ ! -f "$ninja" ] || [ "$ROOT/CMakePresets.json" -nt "$ninja" ]; then
        say "Configuring preset $preset"
        (cd "$ROOT" && cmake --preset "$preset")
    fi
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

# Whether the application finds a display: a Qt platform chosen by hand (QT_QPA_PLATFORM), a
# Wayland socket, or an X display (a local one only when its socket exists).
display_available() {
    [ -n "${QT_QPA_PLATFORM:-}" ] && return 0
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        local socket=$WAYLAND_DISPLAY
        [[ $socket == /* ]] || socket="${XDG_RUNTIME_DIR:-/nonexistent}/$socket"
        [ -S "$socket" ] && return 0
    fi
    [ -n "${DISPLAY:-}" ] || return 1
    if [[ $DISPLAY =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
        local n=${BASH_REMATCH[2]}
        [ -S "/tmp/.X11-unix/X$n" ] && return 0
        grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && return 0
        return 1
    fi
    return 0 # a remote display (host:N), as with ssh -X
}

cmd_run() {
    local headless=0
    if [ "${1:-}" = --headless ]; then
        headless=1
        shift
    fi
    if [ $headless = 0 ] && ! display_available; then
        if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
            printf 'quillory.sh: the display %s cannot be reached.\n' "${DISPLAY:-$WAYLAND_DISPLAY}" >&2
        else
            printf 'quillory.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n' >&2
        fi
        printf '%s\n' "Run it from a desktop session, or start it on a virtual display of its own:" \
            "    ./quillory.sh run --headless" >&2
        exit 1
    fi
    install_missing_packages
    configure_and_build default --target programs
    local app="$BUILD/default/bin/quillory"
    if [ $headless = 0 ]; then
        exec "$app" "$@"
    fi
    command -v xvfb-run >/dev/null || die "xvfb-run not found: install the package xvfb"
    # A free display number from 99 up, with its own authority file; both go when it ends.
    say "Starting a virtual display (Xvfb); quit with Ctrl+C"
    exec xvfb-run -a -s "-screen 0 1440x900x24" sh -c \
        'printf "==> Quillory runs on the virtual display %s (XAUTHORITY=%s)\n" "$DISPLAY" "$XAUTHORITY"
         exec "$0" "$@"' "$app" "$@"
}

# run_program NAME [args...]: builds one program of build/default/bin and runs it. What the
# build prints goes to standard error, so that standard output is the program's alone.
run_program() {
    local name=$1
    shift
    {
        install_missing_packages
        configure_and_build default --target "$name"
    } >&2
    exec "$BUILD/default/bin/$name" "$@"
}

cmd_cli() { run_program quillory-cli "$@"; }

cmd_mdimport() { run_program quillory-mdimport "$@"; }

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
        cli) cmd_cli "$@" ;;
        mdimport) cmd_mdimport "$@" ;;
        test) cmd_test "$@" ;;
        asan) cmd_asan "$@" ;;
        bench) cmd_bench "$@" ;;
        fuzz) cmd_fuzz "$@" ;;
        package) cmd_package "$@" ;;
        -h | --help | help) usage ;;
        *)
            printf 'quillory.sh: unknown command %s\n\n' "$command" >&2
            usage >&2
            exit 2
            ;;
    esac
}

main "$@"
