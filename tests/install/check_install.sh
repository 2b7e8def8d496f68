#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, checks that every expected file is there, that
# nothing that belongs to the build only is, and that the installed program starts.
# Usage: check_install.sh CMAKE BUILD_DIR PREFIX VERSION RELATIVE_PATH...
set -euo pipefail
cmake=$1 build=$2 prefix=$3 version=$4
shift 4

fail() { printf 'check_install: %s\n' "$*" >&2; status=1; }
status=0

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for path in "$@"; do
    [ -e "$prefix/$path" ] || fail "not installed: $path"
done
for program in "$prefix"/bin/*; do
    [ -x "$program" ] || fail "not executable: ${program#"$prefix"/}"
done

# Static libraries and test programs stay in the build tree.
stray=$(cd "$prefix" && find . \( -name '*.a' -o -name 'tst_*' -o -name 'bench_*' -o -name 'fuzz_*' \) -print)
[ -z "$stray" ] || fail "installed but build-only: $stray"

metainfo=$(find "$prefix/share/metainfo" -name '*.metainfo.xml' | head -n 1)
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

# The shared MIME database builds from the installed package file.
update-mime-database "$prefix/share/mime"
[ -f "$prefix/share/mime/application/x-quillory-project.xml" ] || fail "the MIME database lacks the project type"

# The installed programs find their libraries without the build tree, and quillory starts.
for program in "$prefix"/bin/*; do
    [ "$(head -c 4 "$program" | tail -c 3)" = ELF ] || continue
    if readelf -d "$program" | grep -E 'RPATH|RUNPATH' | grep -q -F "$build"; then
        fail "${program#"$prefix"/} looks for libraries in the build tree"
    fi
done
if ! QT_QPA_PLATFORM=offscreen "$prefix/bin/quillory" --smoke-test; then
    fail "the installed quillory did not start"
fi

exit $status
