#!/usr/bin/env python3
"""Draws the application icon (a globe with a location pin) at 32 and 16 pixels.

Pure Python, no imaging library: each pixel is computed from the shapes at four
sub-samples, then written as an RGBA PNG. Run it again after changing the
drawing: python3 make_icons.py
"""
import math
import struct
import zlib
from pathlib import Path

OCEAN = (38, 110, 196)
LAND = (88, 176, 92)
GRID = (220, 236, 252)
RIM = (20, 58, 112)
PIN = (214, 48, 40)
PIN_DOT = (255, 255, 255)


def globe_colour(x, y):
    """Colour of the globe at (x, y) in unit coordinates, or None outside it."""
    cx, cy, r = 0.44, 0.52, 0.40
    dx, dy = (x - cx) / r, (y - cy) / r
    d = math.hypot(dx, dy)
    if d > 1.0:
        return None
    if d > 0.90:
        return RIM
    # Meridians and parallels of a sphere seen from the front.
    lat = math.asin(max(-1.0, min(1.0, dy)))
    width = math.sqrt(max(1e-6, 1.0 - dy * dy))
    lon = math.asin(max(-1.0, min(1.0, dx / width)))
    for meridian in (-1.0, 0.0, 1.0):
        if abs(lon - meridian * 0.75) < 0.07:
            return GRID
    for parallel in (-0.55, 0.0, 0.55):
        if abs(lat - parallel) < 0.07:
            return GRID
    # Two blobs of land.
    if math.hypot(dx + 0.35, dy + 0.25) < 0.38 or math.hypot(dx - 0.30, dy - 0.40) < 0.30:
        return LAND
    return OCEAN


def pin_colour(x, y):
    """Colour of the map pin at the upper right, or None outside it."""
    hx, hy, hr = 0.72, 0.30, 0.20
    d = math.hypot(x - hx, y - hy)
    if d < 0.07:
        return PIN_DOT
    if d < hr:
        return PIN
    # The point below the head: a triangle narrowing to (hx, 0.78).
    tip = 0.78
    if hy < y < tip:
        half = hr * (tip - y) / (tip - hy)
        if abs(x - hx) < half:
            return PIN
    return None


def pixel(px, py, size):
    samples = []
    for sx in (0.25, 0.75):
        for sy in (0.25, 0.75):
            x, y = (px + sx) / size, (py + sy) / size
            c = pin_colour(x, y) or globe_colour(x, y)
            samples.append(c)
    covered = [c for c in samples if c is not None]
    if not covered:
        return (0, 0, 0, 0)
    r = sum(c[0] for c in covered) // len(covered)
    g = sum(c[1] for c in covered) // len(covered)
    b = sum(c[2] for c in covered) // len(covered)
    return (r, g, b, 255 * len(covered) // len(samples))


def png(size):
    rows = b""
    for py in range(size):
        rows += b"\x00" + b"".join(bytes(pixel(px, py, size)) for px in range(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    for size in (32, 16):
        (here / f"brevand-{size}.png").write_bytes(png(size))
