#!/usr/bin/env bash
# Builds a shared MIME database from the project type alone and checks what it holds.
# Usage: check_mime.sh MIME_XML WORK_DIR
set -euo pipefail
xml=$1 work=$2

xmllint --noout "$xml"
rm -rf "$work"
mkdir -p "$work/mime/packages"
cp "$xml" "$work/mime/packages/"
# Strict: a warning about the file (an unknown element, a bad match) fails the check.
output=$(update-mime-database -V "$work/mime" 2>&1)
printf '%s\n' "$output"
if printf '%s\n' "$output" | grep -i -E 'warning|error|invalid'; then
    echo "check_mime: update-mime-database complained" >&2
    exit 1
fi

type=application/x-quillory-project
grep -q -x "50:$type:\*\.quilloryproj" "$work/mime/globs2" || { echo "check_mime: no glob for $type" >&2; exit 1; }
grep -q "$type" "$work/mime/magic" || { echo "check_mime: no magic for $type" >&2; exit 1; }
# Below 80: the content rule never outweighs another type's extension.
priority=$(grep -a -o "^\[[0-9]*:$type\]" "$work/mime/magic" | sed 's/^\[\([0-9]*\):.*/\1/')
[ -n "$priority" ] && [ "$priority" -lt 80 ] || { echo "check_mime: magic priority '$priority' not below 80" >&2; exit 1; }
grep -q "Quillory project" "$work/mime/$type.xml" || { echo "check_mime: no comment for $type" >&2; exit 1; }
