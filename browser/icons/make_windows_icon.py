#!/usr/bin/env python3
"""Writes the program's icon for Windows, an .ico file, from the same drawing
as its other icons (make_icons.py):

    make_windows_icon.py OUTPUT.ico

Each picture is stored as a PNG inside the .ico, as Windows reads them since
Vista, at the sizes that Explorer, the task bar and the title bar ask for.
"""
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_icons  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 256)


def ico(sizes):
    pictures = [make_icons.png(size) for size in sizes]
    header = struct.pack("<HHH", 0, 1, len(pictures))  # reserved, type 1 (icon), count
    offset = len(header) + 16 * len(pictures)
    entries = b""
    for size, picture in zip(sizes, pictures):
        side = 0 if size == 256 else size  # 0 stands for 256
        # width, height, palette size, reserved, planes, bits per pixel, bytes, offset
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(picture), offset)
        offset += len(picture)
    return header + entries + b"".join(pictures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    Path(sys.argv[1]).write_bytes(ico(SIZES))
