#!/usr/bin/env python3
"""Writes the program's icon for the desktop's hicolor theme.

    make_hicolor_icons.py OUTDIR NAME SIZE...

writes OUTDIR/SIZExSIZE/apps/NAME.png for each SIZE, drawn by the same
generator as the icon built into the program (browser/icons/make_icons.py).
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "browser" / "icons"))
import make_icons  # noqa: E402


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    out, name, sizes = Path(argv[1]), argv[2], [int(s) for s in argv[3:]]
    for size in sizes:
        folder = out / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"{name}.png").write_bytes(make_icons.png(size))


if __name__ == "__main__":
    main(sys.argv)
