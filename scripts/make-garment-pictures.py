#!/usr/bin/env python3
"""Renders the garment pictures, the application icons and the favicons.

Each garment kind has one drawing in assets/src/garments/<kind>.svg, drawn
with three stand-in colours (main #4F7CAC, accent #E0B44C, second #F4F1EA).
assets/src/garment-pictures.tsv names every picture, its kind and the colours
that replace the stand-ins, so one drawing serves several items (a white and
a coloured thobe, a cotton and a silk saree). The word "none" as a colour
hides the parts drawn in that stand-in colour.

Needs rsvg-convert (librsvg2-bin), cwebp (webp) and ImageMagick's convert;
scripts/setup.sh installs them. Output is deterministic for a given set of
tool versions, so regenerating only changes files whose drawing changed.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
GARMENTS = ASSETS / "garments"
ICONS = ASSETS / "icons"
# Sources stay outside garments/ and icons/: the front-end build copies those
# two folders whole into the page's files.
SOURCES = ASSETS / "src"
MAPPING = SOURCES / "garment-pictures.tsv"

STAND_INS = {"main": "#4F7CAC", "accent": "#E0B44C", "second": "#F4F1EA"}
PICTURE_SIZE = 256
ICON_SIZES = (32, 128, 256)
FAVICON_SIZE = 256
ICO_SIZES = (16, 32, 48, 64)
COLOUR = re.compile(r"^(#[0-9A-Fa-f]{6}|none|-)$")


def read_pictures():
    """Returns (picture name, kind, {stand-in: colour}) rows of the mapping."""
    rows = []
    for number, line in enumerate(MAPPING.read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 6:
            sys.exit(f"garment-pictures.tsv:{number}: expected 6 tab-separated fields")
        name, kind, main, accent, second, _shows = fields
        colours = {}
        for role, value in (("main", main), ("accent", accent), ("second", second)):
            if not COLOUR.match(value):
                sys.exit(f"garment-pictures.tsv:{number}: bad colour {value!r}")
            if value != "-":
                colours[role] = value
        if not (SOURCES / "garments" / f"{kind}.svg").is_file():
            sys.exit(f"garment-pictures.tsv:{number}: no drawing for kind {kind!r}")
        rows.append((name, kind, colours))
    return rows


def recolour(svg, colours):
    # One pass, so a new colour that equals another stand-in is not replaced again.
    by_stand_in = {STAND_INS[role].upper(): value for role, value in colours.items()}
    if not by_stand_in:
        return svg
    pattern = re.compile("|".join(re.escape(c) for c in by_stand_in), re.IGNORECASE)
    return pattern.sub(lambda m: by_stand_in[m.group(0).upper()], svg)


def render_png(svg_text, size, out, tmp):
    source = tmp / "in.svg"
    source.write_text(svg_text)
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", str(out), str(source)],
                   check=True)


def make_garments(tmp):
    rows = read_pictures()
    wanted = {f"{name}.webp" for name, _, _ in rows}
    for old in GARMENTS.glob("*.webp"):
        if old.name not in wanted:
            old.unlink()
    for name, kind, colours in rows:
        svg = recolour((SOURCES / "garments" / f"{kind}.svg").read_text(), colours)
        png = tmp / f"{name}.png"
        render_png(svg, PICTURE_SIZE, png, tmp)
        subprocess.run(["cwebp", "-quiet", "-q", "82", "-alpha_q", "90", "-m", "6", "-metadata",
                        "none", str(png), "-o", str(GARMENTS / f"{name}.webp")], check=True)


def strip_png(path):
    # Drops time stamps and other text chunks so that a re-run gives the same bytes.
    subprocess.run(["convert", str(path), "-strip", "-define", "png:exclude-chunks=date,time",
                    str(path)], check=True)


def make_icons(tmp):
    icon_svg = (SOURCES / "app-icon.svg").read_text()
    for size in ICON_SIZES:
        out = ICONS / f"icon-{size}.png"
        render_png(icon_svg, size, out, tmp)
        strip_png(out)
    render_png(icon_svg, FAVICON_SIZE, ASSETS / "favicon.png", tmp)
    strip_png(ASSETS / "favicon.png")
    layers = []
    for size in ICO_SIZES:
        layer = tmp / f"ico-{size}.png"
        render_png(icon_svg, size, layer, tmp)
        layers.append(str(layer))
    subprocess.run(["convert", *layers, str(ASSETS / "favicon.ico")], check=True)


def main():
    with tempfile.TemporaryDirectory() as name:
        tmp = pathlib.Path(name)
        make_garments(tmp)
        make_icons(tmp)


if __name__ == "__main__":
    main()
