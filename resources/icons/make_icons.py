#!/usr/bin/env python3
"""Writes the kind icons as SVG (svg/) and renders each to PNG at 1x and 2x with rsvg-convert.

The PNGs are what the application loads (icons/<name>.png and <name>@2x.png); run this after
changing a drawing. Every icon is drawn on a 32 by 32 grid.
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

KINDS = {
    # name: (tile colour, darker edge, glyph)
    "Actors": ("#4f8fd8", "#2f6cb3", "actor"),
    "Chapters": ("#d9874a", "#b3652c", "chapter"),
    "Scenes": ("#8a6fd1", "#6a4fb0", "scene"),
    "Locations": ("#4fae6c", "#2f8a4c", "location"),
    "Research": ("#3fa7a6", "#267f7e", "research"),
    "Tasks": ("#d9b23f", "#b08a1f", "task"),
    "Submissions": ("#d45c6a", "#ad3b48", "submission"),
}

GLYPHS = {
    "actor": '<circle cx="16" cy="12" r="4.6" fill="#fff"/>'
             '<path d="M7.5 25.5c0-5 3.8-8.2 8.5-8.2s8.5 3.2 8.5 8.2z" fill="#fff"/>',
    "chapter": '<path d="M9 7.5h11.5a2.5 2.5 0 0 1 2.5 2.5v14.5H11.5A2.5 2.5 0 0 1 9 22z" fill="#fff"/>'
               '<path d="M9 22a2.5 2.5 0 0 1 2.5-2.5H23" fill="none" stroke-width="1.4" stroke="COLOR"/>'
               '<path d="M13 11.5h6.5M13 14.5h6.5" stroke="COLOR" stroke-width="1.4" stroke-linecap="round"/>',
    "scene": '<rect x="7.5" y="13" width="17" height="11" rx="1.5" fill="#fff"/>'
             '<path d="M7.2 8.8l16.4-2.6.6 3.9-16.4 2.6z" fill="#fff"/>'
             '<path d="M11.3 8.2l2.2 3.2M15.4 7.5l2.2 3.2M19.5 6.9l2.2 3.2" stroke="COLOR" stroke-width="1.5"/>',
    "location": '<path d="M16 25.5s-7-7.2-7-12.2a7 7 0 0 1 14 0c0 5-7 12.2-7 12.2z" fill="#fff"/>'
                '<circle cx="16" cy="13.3" r="2.7" fill="COLOR"/>',
    "research": '<circle cx="14" cy="14" r="5.8" fill="none" stroke="#fff" stroke-width="2.6"/>'
                '<path d="M18.4 18.4l5.6 5.6" stroke="#fff" stroke-width="3.2" stroke-linecap="round"/>',
    "task": '<rect x="8" y="8" width="16" height="16" rx="3" fill="#fff"/>'
            '<path d="M11.5 16.3l3.2 3.2 6-6.6" fill="none" stroke="COLOR" stroke-width="2.4" '
            'stroke-linecap="round" stroke-linejoin="round"/>',
    "submission": '<rect x="6.5" y="10" width="19" height="13" rx="1.8" fill="#fff"/>'
                  '<path d="M7.3 11l8.7 6.8 8.7-6.8" fill="none" stroke="COLOR" stroke-width="1.6" '
                  'stroke-linejoin="round"/>',
}


def tile(color, edge, glyph, smart=False):
    body = GLYPHS[glyph].replace("COLOR", edge)
    if smart:
        # A smart view: the kind's glyph on a light tile with a dashed edge and a funnel badge.
        return (f'<rect x="2" y="2" width="28" height="28" rx="6.5" fill="#f1ecfb" stroke="{edge}" '
                f'stroke-width="1.6" stroke-dasharray="3 2"/>'
                f'<g transform="translate(3 3) scale(0.8)">{body.replace("#fff", color)}</g>'
                '<circle cx="24.5" cy="24.5" r="6" fill="#7a5ac8" stroke="#fff" stroke-width="1.2"/>'
                '<path d="M21.3 22h6.4l-2.5 2.9v2.8l-1.4-.9v-1.9z" fill="#fff"/>')
    return (f'<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{color}"/><stop offset="1" stop-color="{edge}"/></linearGradient></defs>'
            f'<rect x="2" y="2" width="28" height="28" rx="6.5" fill="url(#g)"/>'
            f'<rect x="2.5" y="2.5" width="27" height="27" rx="6" fill="none" stroke="#000" stroke-opacity=".12"/>'
            + body)


def badge(sign):
    color = "#3c9a4c" if sign == "+" else "#c8483c"
    bar = '<path d="M21 25h7" stroke="#fff" stroke-width="2.2" stroke-linecap="round"/>'
    if sign == "+":
        bar += '<path d="M24.5 21.5v7" stroke="#fff" stroke-width="2.2" stroke-linecap="round"/>'
    return f'<circle cx="24.5" cy="25" r="6.3" fill="{color}" stroke="#fff" stroke-width="1.3"/>' + bar


def svg(content):
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">{content}</svg>\n'


OTHERS = {
    "plus": '<circle cx="16" cy="16" r="12" fill="#3c9a4c"/>'
            '<path d="M16 9.5v13M9.5 16h13" stroke="#fff" stroke-width="3" stroke-linecap="round"/>',
    "minus": '<circle cx="16" cy="16" r="12" fill="#c8483c"/>'
             '<path d="M9.5 16h13" stroke="#fff" stroke-width="3" stroke-linecap="round"/>',
    "BigFolder32": '<path d="M4 9a2 2 0 0 1 2-2h7l2.5 3H26a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2z" '
                   'fill="#6ea3dd"/><path d="M4 13h24v11a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2z" fill="#8dbbec"/>',
    "SaveDocumentItemImage": '<rect x="5" y="5" width="22" height="22" rx="2.5" fill="#5b7fa6"/>'
                             '<rect x="9" y="5" width="14" height="8" fill="#e9eef5"/>'
                             '<rect x="18" y="6.5" width="3" height="5" fill="#5b7fa6"/>'
                             '<rect x="9" y="17" width="14" height="8" rx="1" fill="#fff"/>',
    "docToolbar": '<path d="M8 4h11l6 6v17a1 1 0 0 1-1 1H8a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1z" fill="#fff" '
                  'stroke="#7f8a96" stroke-width="1.3"/><path d="M19 4v6h6" fill="#e3e7ec" stroke="#7f8a96" '
                  'stroke-width="1.3" stroke-linejoin="round"/>'
                  '<path d="M11 15h10M11 18.5h10M11 22h7" stroke="#a9b2bc" stroke-width="1.3"/>',
    "fade": '<rect x="4" y="7" width="17" height="14" rx="2" fill="#5b7fa6"/>'
            '<rect x="11" y="11" width="17" height="14" rx="2" fill="#5b7fa6" fill-opacity=".45" '
            'stroke="#5b7fa6" stroke-width="1.2"/>',
}


def main():
    drawings = {}
    for name, (color, edge, glyph) in KINDS.items():
        drawings[(f"{name}20", 20)] = tile(color, edge, glyph)
        drawings[(f"smart-{name.lower()}", 20)] = tile(color, edge, glyph, smart=True)
        drawings[(f"{name}32", 32)] = tile(color, edge, glyph)
        drawings[(f"{name}32+", 32)] = tile(color, edge, glyph) + badge("+")
        drawings[(f"{name}32-", 32)] = tile(color, edge, glyph) + badge("-")
    for name, content in OTHERS.items():
        drawings[(name, 32 if name != "plus" and name != "minus" else 32)] = content

    for (name, size), content in drawings.items():
        source = os.path.join(HERE, "svg", f"{name}.svg")
        with open(source, "w") as f:
            f.write(svg(content))
        for scale, suffix in ((1, ""), (2, "@2x")):
            out = os.path.join(HERE, f"{name}{suffix}.png")
            subprocess.run(["rsvg-convert", "-w", str(size * scale), "-h", str(size * scale), "-o", out, source],
                           check=True)


if __name__ == "__main__":
    main()
