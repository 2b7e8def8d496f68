#!/usr/bin/env bash
# Renders the committed PNG icons from the SVG sources. Needs rsvg-convert (Debian package
# librsvg2-bin), which the build does not: run this by hand after changing an SVG.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

render() { # render CONTEXT NAME
    local context=$1 name=$2 size source
    for size in 16 32 48 64 128 256; do
        source=hicolor/scalable/$context/$name.svg
        # The smallest size has its own drawing on the pixel grid.
        [ "$size" = 16 ] && source=small/$name-16.svg
        mkdir -p "hicolor/${size}x${size}/$context"
        rsvg-convert --width "$size" --height "$size" --output "hicolor/${size}x${size}/$context/$name.png" "$source"
    done
}

render apps org.quillory.Quillory
render mimetypes application-x-quillory-project
