#!/usr/bin/env bash
# Formats the manual page as man does and fails on any warning of groff.
# Usage: check_man_page.sh PAGE
set -euo pipefail
page=$1
warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
    printf '%s\n' "$warnings" >&2
    exit 1
fi
# Every section a manual page needs.
for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS'; do
    grep -q "^\.SH \"\?$section\"\?\$" "$page" || { echo "check_man_page: no section $section" >&2; exit 1; }
done
