#!/usr/bin/env python3
"""Opens Word and OpenDocument files in LibreOffice headless (one start for
all of them) and prints, as JSON, what a reader sees in each: its block
elements in order with their text, whether a new page starts before them,
and their pieces of text with bold and italic.

usage: office_blocks.py FILE...   (exit 77 without LibreOffice)
Files must have distinct base names."""

import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soffice  # noqa: E402
from libreoffice_books import Blocks  # noqa: E402


def main():
    office = soffice.find_soffice()
    if not office:
        print("SKIP: LibreOffice (soffice) is not installed", file=sys.stderr)
        return 77
    files = [os.path.abspath(f) for f in sys.argv[1:]]
    out = {}
    with tempfile.TemporaryDirectory() as work:
        soffice.convert(office, work, "html", files, os.path.join(work, "html"))
        for f in files:
            base = os.path.splitext(os.path.basename(f))[0]
            html = Blocks()
            with open(os.path.join(work, "html", base + ".html"), encoding="utf-8") as page:
                html.feed(page.read())
            out[os.path.basename(f)] = [
                {"tag": b["tag"], "text": html.text(b), "pageBreak": html.page_break(b),
                 "pieces": [[t, bold, italic] for t, bold, italic in b["pieces"] if t.strip()]}
                for b in html.blocks
            ]
    json.dump(out, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
