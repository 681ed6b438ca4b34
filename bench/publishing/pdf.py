#!/usr/bin/env python3
"""PDF books: a 150,000-word novel as a manuscript PDF (time and peak memory
of tessaryn-book), beside LibreOffice headless turning our own DOCX of the
same book into a PDF; a 120-page screenplay; growth up to 1.5M words.

usage: pdf.py [TESSARYN-BOOK]   (default: build/publishing/tessaryn-book)"""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import novel_model  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "../.."))
BOOK = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/publishing/tessaryn-book")


def measured(cmd):
    """Wall time in seconds and peak resident memory in MB of one run."""
    start = time.perf_counter()
    run = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    if run.returncode != 0:
        raise RuntimeError(run.stderr)
    return elapsed, int(run.stderr.strip().splitlines()[-1]) / 1024


def pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", out).group(1))


def novel(work, words, fmt):
    path = os.path.join(work, f"novel-{words}.{fmt}.json")
    model = novel_model.model("docx", words, max(1, words // 2500))
    if fmt == "pdf":
        model["format"] = "pdf"
    with open(path, "w", encoding="utf-8") as f:
        json.dump(model, f, ensure_ascii=False)
    return path


def screenplay(work, pages_wanted=120):
    rng = random.Random(3)
    blocks = [{"t": "title", "x": "Nuit blanche"}, {"t": "author", "x": "Paul Martin"}]
    for s in range(pages_wanted * 2):  # about half a page per scene
        blocks.append({"t": "el", "el": "scene", "x": f"INT. LIEU {s} – NUIT"})
        blocks.append({"t": "el", "el": "action", "x": novel_model.sentence(rng, 30)})
        for who in ("MARIE", "PAUL", "MARIE"):
            blocks.append({"t": "el", "el": "character", "x": who})
            blocks.append({"t": "el", "el": "dialog", "x": novel_model.sentence(rng, rng.randint(8, 40))})
    path = os.path.join(work, "screenplay.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"format": "pdf", "layout": "screenplay", "paper": "letter", "title": "Nuit blanche",
                   "author": "Paul Martin", "blocks": blocks}, f, ensure_ascii=False)
    return path


def main():
    work = tempfile.mkdtemp(prefix="tessaryn-pdf-bench-")
    try:
        model = novel(work, 150_000, "pdf")
        out = os.path.join(work, "novel.pdf")
        best = min((measured([BOOK, model, "--out", out]) for _ in range(3)), key=lambda r: r[0])
        print(f"manuscript PDF, 150,000 words: {best[0]:.2f} s, peak {best[1]:.0f} MB, {pages(out)} pages"
              f" (goal ≤ 3 s, ≤ 200 MB)")

        soffice = shutil.which("soffice") or shutil.which("libreoffice")
        if soffice:
            docx = os.path.join(work, "novel.docx")
            subprocess.run([BOOK, novel(work, 150_000, "docx"), "--out", docx], check=True, capture_output=True)
            lo = [soffice, f"-env:UserInstallation=file://{work}/lo", "--headless", "--norestore",
                  "--convert-to", "pdf", "--outdir", os.path.join(work, "lo"), docx]
            subprocess.run(lo, capture_output=True)  # first start builds the profile
            theirs = measured(lo)
            print(f"LibreOffice headless, our DOCX → PDF: {theirs[0]:.2f} s"
                  f" → ours is {theirs[0] / best[0]:.1f}× faster (goal ≥ 10×)")
        else:
            print("LibreOffice not installed: no comparison")

        script = screenplay(work)
        sout = os.path.join(work, "screenplay.pdf")
        s = min((measured([BOOK, script, "--out", sout]) for _ in range(3)), key=lambda r: r[0])
        print(f"screenplay PDF, {pages(sout)} pages: {s[0]:.2f} s, peak {s[1]:.0f} MB (goal ≤ 1 s)")

        print("growth (words → seconds, MB, seconds per 100,000 words):")
        for words in (150_000, 500_000, 1_500_000):
            m = novel(work, words, "pdf")
            t, mb = measured([BOOK, m, "--out", os.path.join(work, f"g{words}.pdf")])
            print(f"  {words:>9,}: {t:6.2f} s {mb:6.0f} MB  {t / words * 100_000:.2f} s/100k")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
