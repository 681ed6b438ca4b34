#!/usr/bin/env python3
"""PDF books read back by poppler: page count and size (pdfinfo), every font
embedded and none Type 3 (pdffonts), each chapter's words intact and in order
(pdftotext), a missing font replaced and named; the pages are kept as PNG
images in tests/artifacts/pdf/ for a person to look at.

usage: pdf_books.py TESSARYN-BOOK"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

BOOK = sys.argv[1]
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "../.."))
ARTIFACTS = os.path.join(ROOT, "tests/artifacts/pdf")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def tool(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout


def write(work, name, model, *args, env=None):
    path = os.path.join(work, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(model, f, ensure_ascii=False)
    out = os.path.join(work, name + ".pdf")
    run = subprocess.run([BOOK, path, "--out", out, *args], capture_output=True, text=True, env=env)
    check(run.returncode == 0, f"{name}: tessaryn-book failed: {run.stderr}")
    return out, run.stderr


def fonts_ok(name, pdf):
    rows = tool("pdffonts", pdf).splitlines()[2:]
    check(rows, f"{name}: no font")
    for row in rows:
        check(" yes " in row.split("Type 3")[0] and "Type 3" not in row, f"{name}: font not embedded or Type 3: {row}")


def words_in_order(name, pdf, expected):
    text = " ".join(tool("pdftotext", pdf, "-").split())
    at = 0
    for words in expected:
        found = text.find(words, at)
        check(found >= 0, f"{name}: «{words}» missing or out of order")
        at = max(at, found)


def info(pdf):
    out = tool("pdfinfo", pdf)
    return int(re.search(r"Pages:\s+(\d+)", out).group(1)), re.search(r"Page size:\s+(.*)", out).group(1)


def keep_images(name, pdf):
    for old in os.listdir(ARTIFACTS) if os.path.isdir(ARTIFACTS) else []:
        if old.startswith(name + "-"):
            os.remove(os.path.join(ARTIFACTS, old))
    os.makedirs(ARTIFACTS, exist_ok=True)
    subprocess.run(["pdftoppm", "-r", "50", "-png", "-l", "4", pdf, os.path.join(ARTIFACTS, name)], check=True)


def main():
    if not shutil.which("pdftotext"):
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="tessaryn-pdf-")
    try:
        chapters = [("Le départ", ["La fille affine son office efficace.", "Elle attend le train de nuit."]),
                    ("Le retour", ["Il revient; la pluie finit.", "* * *", "Fin du souffle difficile."]),
                    ("Ailleurs", ["नमस्ते दुनिया", "สวัสดีชาวโลก", "Un mot " + "x" * 10000 + " après."]),
                    ("De droite à gauche", ["שלום עולם וגם עוד מילים", "مرحبا بالعالم"])]
        blocks = [{"t": "title", "x": "T"}, {"t": "author", "x": "A"}]
        for title, paras in chapters:
            blocks.append({"t": "h1", "x": title})
            # Latin paragraphs carry bold and italic; the other scripts stand plain.
            blocks += [{"t": "p", "runs": [{"t": p[:8], "b": True}, {"t": p[8:], "i": True}] if p.isascii()
                        else [{"t": p}]} for p in paras]
        novel = {"format": "pdf", "title": "Le Roman " + "long " * 60, "author": "Jeanne Dupont", "blocks": blocks}
        pdf, _ = write(work, "manuscript", novel)
        pages, size = info(pdf)
        check(pages >= 4 and "A4" in size, f"manuscript: {pages} pages of {size}")
        fonts_ok("manuscript", pdf)
        expected = ["environ 100 mots"] + [w for t, ps in chapters for w in [t, *ps] if w != "* * *"]
        words_in_order("manuscript", pdf, [w for w in expected if len(w) < 200 and w.isascii() or "é" in w])
        # Every script shaped and read back whole; right-to-left ones in logical order.
        text = " ".join(tool("pdftotext", pdf, "-").split())
        for words in ["שלום עולם וגם עוד מילים", "مرحبا بالعالم", "नमस्ते दुनिया", "สวัสดีชาวโลก"]:
            check(words in text, f"manuscript: «{words}» not read back whole")
        # A word longer than a line is cut between lines, never hyphenated or lost.
        check(text.count("x") == 10000 and "-" not in text.split("Un mot")[1].split("après")[0],
              "manuscript: the 10,000-character word")
        check("#" in tool("pdftotext", pdf, "-"), "manuscript: scene break")
        keep_images("manuscript", pdf)

        script = {"format": "pdf", "layout": "screenplay", "title": "Nuit", "author": "P", "blocks": [
            {"t": "el", "el": "scene", "x": "INT. CUISINE – NUIT"}, {"t": "el", "el": "action", "x": "Marie entre."},
            {"t": "el", "el": "character", "x": "Marie"}, {"t": "el", "el": "dialog", "x": "Tu es là ? " * 200}]}
        pdf, _ = write(work, "screenplay", script, "--paper", "letter")
        pages, size = info(pdf)
        check(pages >= 3 and "612 x 792" in size, f"screenplay: {pages} pages of {size}")
        fonts_ok("screenplay", pdf)
        text = tool("pdftotext", pdf, "-")
        check("(MORE)" in text and "MARIE (CONT'D)" in text, "screenplay: dialogue over a break")
        keep_images("screenplay", pdf)

        play = dict(script, layout="play", blocks=[{"t": "h1", "x": "Acte I"}, *script["blocks"][2:],
                                                   {"t": "h1", "x": "Acte II"}, {"t": "el", "el": "dida", "x": "Il sort."}])
        pdf, _ = write(work, "play", play)
        fonts_ok("play", pdf)
        words_in_order("play", pdf, ["ACTE I", "MARIE", "Tu es là", "ACTE II", "Il sort."])
        keep_images("play", pdf)

        # A machine without Liberation Serif: another font, and the author is told which.
        conf = os.path.join(work, "fonts.conf")
        with open(conf, "w") as f:
            f.write('<?xml version="1.0"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>'
                    f'<cachedir>{work}/fc-cache</cachedir></fontconfig>')
        pdf, said = write(work, "missing-font", novel, env=dict(os.environ, FONTCONFIG_FILE=conf))
        check("fontReplaced (Liberation Serif): fontStandIn (DejaVu" in said, f"missing font: {said!r}")
        fonts_ok("missing-font", pdf)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PDF books:", "ok" if not failures else f"{len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
