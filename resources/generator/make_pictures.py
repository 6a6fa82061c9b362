#!/usr/bin/python3
"""Draws the panel's skin (410 x 241, 24-bit BMP) and its icon (32 x 32 in 16 and
256 colours, with masks) for the resource script.

The pictured wells and buttons sit exactly under the live controls that the page
places over them, so every rectangle below is part of the panel's layout; the
decoration around them is free.

Usage: make_pictures.py [--out DIR] [--preview DIR]
Needs python3-pil and fonts-dejavu-core. The outputs are committed, so a build
never runs this script.
"""

import argparse
import os
import struct

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 410, 241
PIXELS_PER_METRE = 2834  # 72 dots per inch

FONT_DIR = "/usr/share/fonts/truetype/dejavu"

# Inclusive pixel rectangles (left, top, right, bottom) of the pictured parts.
GAIN_FRAME = (10, 9, 122, 166)
PAN_FRAME = (130, 9, 362, 166)
GAIN_WELLS = [(26, 28, 51, 128), (77, 28, 102, 128)]
PAN_WELLS = [(170, 33, 319, 56), (170, 89, 319, 112)]
PAN_CAPTIONS = ["LEFT CHANNEL", "RIGHT CHANNEL"]
BUTTONS = [
    ((38, 140, 90, 157), "Conect"),
    ((218, 141, 271, 158), "Conect"),
    ((38, 179, 87, 195), "Bypass"),
    ((30, 208, 94, 229), "Web Site"),
]
ICON_SPOT = (369, 11)
LOGO_AREA = (110, 173, WIDTH - 1, HEIGHT - 1)

LAVENDER = (232, 222, 248)
ORNAMENT_RED = (200, 24, 32)
OVAL_BLUE = (36, 64, 200)
BAR_GREEN = (24, 168, 56)


def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def background_red(row):
    """Pure red in the top row, 1.5 levels darker per row, black from row 170."""
    return max(0, int(255 - 1.5 * row + 0.5))


def draw_background(img):
    draw = ImageDraw.Draw(img)
    for y in range(HEIGHT):
        draw.line([(0, y), (WIDTH - 1, y)], fill=(background_red(y), 0, 0))


def draw_frame(draw, rect, title):
    left, top, right, bottom = rect
    edge = (255, 170, 150)
    shade = (90, 0, 0)
    draw.rectangle((left + 1, top + 1, right + 1, bottom + 1), outline=shade)
    draw.rectangle(rect, outline=edge)
    face = font("DejaVuSans-Bold.ttf", 12)
    width = draw.textlength(title, font=face)
    x = (left + right - width) / 2
    # Clear a gap in the top edge for the title, then write it in outlined capitals.
    draw.rectangle((x - 4, top - 1, x + width + 4, top + 1), fill=(background_red(top), 0, 0))
    draw.text((x, top - 7), title, font=face, fill=(255, 236, 228), stroke_width=1, stroke_fill=(120, 0, 0))


def draw_well(draw, rect):
    """A black interior with a two-pixel bevel: green above and left, red below and right."""
    left, top, right, bottom = rect
    for i in (1, 2):
        green = (40, 220 - 60 * (i - 1), 60)
        red = (235 - 70 * (i - 1), 30, 30)
        draw.line([(left - i, bottom + i), (left - i, top - i), (right + i, top - i)], fill=green)
        draw.line([(right + i, top - i + 1), (right + i, bottom + i), (left - i + 1, bottom + i)], fill=red)
    draw.rectangle(rect, fill=(0, 0, 0))


def draw_button(draw, rect, caption):
    left, top, right, bottom = rect
    draw.rectangle(rect, fill=(192, 192, 192))
    draw.line([(left, bottom), (left, top), (right, top)], fill=(255, 255, 255))
    draw.line([(right, top), (right, bottom), (left, bottom)], fill=(64, 64, 64))
    draw.line([(right - 1, top + 1), (right - 1, bottom - 1), (left + 1, bottom - 1)], fill=(128, 128, 128))
    face = font("DejaVuSans.ttf", 10)
    box = draw.textbbox((0, 0), caption, font=face)
    x = (left + right + 1 - (box[2] - box[0])) / 2 - box[0]
    y = (top + bottom + 1 - (box[3] - box[1])) / 2 - box[1]
    draw.text((x, y), caption, font=face, fill=(0, 0, 0))


def draw_caption(draw, well, caption):
    face = font("DejaVuSans-Bold.ttf", 10)
    left, _, right, bottom = well
    width = draw.textlength(caption, font=face)
    draw.text(((left + right - width) / 2, bottom + 6), caption, font=face, fill=(255, 214, 200))


def draw_logo(img):
    """The product name in red and yellow letters over a mesh of green and red lines,
    drawn on its own canvas so that nothing spills out of the logo's area."""
    left, top, right, bottom = LOGO_AREA
    area = (left, top, right + 1, bottom + 1)
    logo = img.crop(area)
    width, height = logo.size
    draw = ImageDraw.Draw(logo)
    horizon = 6
    centre = width / 2
    for i in range(-12, 13):
        # Lines fanning out from the horizon give the mesh its depth.
        draw.line([(centre + i * 9, horizon), (centre + i * 40, height - 1)], fill=(0, 120, 40))
    row, step = float(horizon), 3.0
    while row < height:
        draw.line([(0, int(row)), (width - 1, int(row))], fill=(150, 0, 20))
        row += step
        step *= 1.35
    face = font("DejaVuSerif-BoldItalic.ttf", 46)
    text = "Corvane"
    box = draw.textbbox((0, 0), text, font=face)
    x = (width - (box[2] - box[0])) / 2 - box[0]
    y = (height - (box[3] - box[1])) / 2 - box[1] + 2
    draw.text((x + 3, y + 3), text, font=face, fill=(40, 0, 0))
    # Yellow letters with a red outline, then a red lower half for the two-tone look.
    letters = Image.new("L", logo.size, 0)
    ImageDraw.Draw(letters).text((x, y), text, font=face, fill=255)
    draw.text((x, y), text, font=face, fill=(255, 220, 40), stroke_width=2, stroke_fill=(210, 20, 20))
    split = int(y + box[1] + (box[3] - box[1]) * 0.55)
    lower = Image.new("RGB", (width, height - split), (235, 60, 20))
    logo.paste(lower, (0, split), letters.crop((0, split, width, height)))
    img.paste(logo, area[:2])


def draw_icon(size=32):
    """The icon picture: a lavender square, a red four-armed ornament around a blue
    oval, crossed from lower left to upper right by a green bar. RGBA, alpha 0 outside."""
    scale = 8
    big = size * scale
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    draw = ImageDraw.Draw(img)
    draw.rounded_rectangle((0, 0, big - 1, big - 1), radius=3 * scale, fill=LAVENDER + (255,))
    c = big / 2
    arm = 11 * scale
    for sx, sy in ((1, 1), (1, -1), (-1, 1), (-1, -1)):
        # Each arm is an arc curling out from the centre towards one corner.
        bx = c + sx * arm / 2 - arm / 2
        by = c + sy * arm / 2 - arm / 2
        start = {(1, 1): 180, (1, -1): 90, (-1, 1): 270, (-1, -1): 0}[(sx, sy)]
        draw.arc((bx, by, bx + arm, by + arm), start, start + 270, fill=ORNAMENT_RED + (255,), width=int(2.5 * scale))
    draw.ellipse((c - 6 * scale, c - 4 * scale, c + 6 * scale, c + 4 * scale), fill=OVAL_BLUE + (255,))
    draw.line([(3 * scale, big - 5 * scale), (big - 5 * scale, 3 * scale)], fill=BAR_GREEN + (255,), width=3 * scale)
    return img.resize((size, size), Image.LANCZOS)


def draw_skin(icon):
    img = Image.new("RGB", (WIDTH, HEIGHT))
    draw_background(img)
    draw = ImageDraw.Draw(img)
    draw_frame(draw, GAIN_FRAME, "GAIN")
    draw_frame(draw, PAN_FRAME, "PAN")
    for well in GAIN_WELLS:
        draw_well(draw, well)
    for well, caption in zip(PAN_WELLS, PAN_CAPTIONS):
        draw_well(draw, well)
        draw_caption(draw, well, caption)
    for rect, caption in BUTTONS:
        draw_button(draw, rect, caption)
    img.paste(icon.convert("RGB"), ICON_SPOT, icon.getchannel("A").point(lambda a: 255 if a >= 128 else 0))
    draw_logo(img)
    return img


def bmp_bytes(img):
    """An uncompressed 24-bit bottom-up DIB with no colour table."""
    stride = (img.width * 3 + 3) & ~3
    rows = []
    for y in range(img.height - 1, -1, -1):
        row = img.crop((0, y, img.width, y + 1)).tobytes("raw", "BGR")
        rows.append(row + b"\0" * (stride - len(row)))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, img.width, img.height, 1, 24, 0, len(pixels),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def blend(a, b, share):
    return tuple(int(x + (y - x) * share + 0.5) for x, y in zip(a, b))


def sixteen_colour_palette():
    """Black, the icon's four colours, each ink at two strengths over the lavender,
    the inks' pairwise mixes, grey and white."""
    inks = [ORNAMENT_RED, OVAL_BLUE, BAR_GREEN]
    palette = [(0, 0, 0), LAVENDER] + inks
    palette += [blend(LAVENDER, ink, share) for ink in inks for share in (1 / 3, 2 / 3)]
    palette += [blend(inks[i], inks[j], 0.5) for i, j in ((0, 1), (1, 2), (0, 2))]
    palette += [(128, 128, 128), (255, 255, 255)]
    return palette


def icon_image(icon, colours, bits):
    """One icon image: a DIB of doubled height (colour rows, then the AND mask)."""
    solid = icon.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
    rgb = Image.new("RGB", icon.size, (0, 0, 0))
    rgb.paste(icon.convert("RGB"), (0, 0), solid)
    if colours == 16:
        # Median cut merges the small blue oval into its neighbours at 16 colours,
        # so the small image keeps the picture's own colours and their blends.
        reference = Image.new("P", (1, 1))
        reference.putpalette([c for colour in sixteen_colour_palette() for c in colour])
        indexed = rgb.quantize(palette=reference, dither=Image.NONE)
    else:
        indexed = rgb.quantize(colors=colours, method=Image.MEDIANCUT, dither=Image.NONE)
    palette = indexed.getpalette()[: colours * 3]
    palette += [0] * (colours * 3 - len(palette))
    table = b"".join(struct.pack("<BBBB", palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0)
                     for i in range(colours))
    size = icon.width
    colour_rows, mask_rows = [], []
    for y in range(size - 1, -1, -1):
        indices = [indexed.getpixel((x, y)) if solid.getpixel((x, y)) else 0 for x in range(size)]
        if bits == 4:
            row = bytes((indices[x] << 4) | indices[x + 1] for x in range(0, size, 2))
        else:
            row = bytes(indices)
        colour_rows.append(row + b"\0" * (-len(row) % 4))
        mask = 0
        for x in range(size):
            if not solid.getpixel((x, y)):
                mask |= 1 << (size - 1 - x)
        mask_row = mask.to_bytes(size // 8, "big")
        mask_rows.append(mask_row + b"\0" * (-len(mask_row) % 4))
    data = b"".join(colour_rows) + b"".join(mask_rows)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(data), 0, 0, colours, 0)
    return info + table + data


def ico_bytes(icon):
    images = [(16, 4, icon_image(icon, 16, 4)), (256, 8, icon_image(icon, 256, 8))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for colours, bits, data in images:
        count = colours if colours < 256 else 0
        out += struct.pack("<BBBBHHII", 32, 32, count, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.dirname(here), help="folder for skin.bmp and icon.ico")
    parser.add_argument("--preview", help="also write PNG previews into this folder")
    args = parser.parse_args()

    icon = draw_icon()
    skin = draw_skin(icon)
    with open(os.path.join(args.out, "skin.bmp"), "wb") as f:
        f.write(bmp_bytes(skin))
    with open(os.path.join(args.out, "icon.ico"), "wb") as f:
        f.write(ico_bytes(icon))
    if args.preview:
        skin.save(os.path.join(args.preview, "skin.png"))
        icon.resize((256, 256), Image.NEAREST).save(os.path.join(args.preview, "icon.png"))


if __name__ == "__main__":
    main()
