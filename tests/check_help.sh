#!/usr/bin/env bash
# A program's --help and --version: each exits 0 and prints to standard output alone, the help
# with its usage and the version as the one line given.
# Usage: check_help.sh PROGRAM VERSION-LINE
set -uo pipefail
program=$1
version=$2
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
fail() { printf 'check_help: %s\n' "$*" >&2; exit 1; }

# run OPTION: sets out to what the program printed on standard output.
run() {
    out=$("$program" "$1" 2>"$errors")
    local status=$?
    [ $status -eq 0 ] || fail "$1 exited with $status: $(cat "$errors")"
    [ ! -s "$errors" ] || fail "$1 wrote to standard error: $(cat "$errors")"
}

run --help
grep -qi '^usage:' <<<"$out" || fail "--help printed no usage: $out"
run --version
[ "$out" = "$version" ] || fail "--version printed '$out', not '$version'"
