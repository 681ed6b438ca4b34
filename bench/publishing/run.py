#!/usr/bin/env python3
"""Publishing benchmark: a 150,000-word novel in 60 chapters written as
EPUB, DOCX and ODT by tessaryn-book, and a ~300-page DOCX manuscript (made
by LibreOffice) read back into paragraphs; each compared, in one run, with
pandoc doing the same conversion on the same machine.

usage: run.py TESSARYN_BOOK [RUNS]
Uses farm-bench (whole-process timing, paired A/B ratio) when it is on the
PATH, otherwise a plain median of RUNS wall-clock runs."""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile
from html import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import novel_model  # noqa: E402

MANUSCRIPT_WORDS = 108_000  # about 300 pages at 12 points, double spaced


def html_of(model):
    """The same book as one HTML document, for pandoc."""
    parts = [f"<html><head><title>{escape(model['title'])}</title></head><body>"]
    if model["format"] == "epub":
        parts += [c["xhtml"] for c in model["chapters"]]
    else:
        for b in model["blocks"]:
            if b["t"] in ("h1", "h2"):
                parts.append(f"<{b['t']}>{escape(b['x'])}</{b['t']}>")
            elif b["t"] == "p":
                runs = []
                for r in b["runs"]:
                    t = escape(r["t"])
                    t = f"<b>{t}</b>" if r["b"] else t
                    t = f"<i>{t}</i>" if r["i"] else t
                    runs.append(t)
                parts.append("<p>" + "".join(runs) + "</p>")
    parts.append("</body></html>")
    return "\n".join(parts)


def fodt_of(model):
    """The manuscript as a flat OpenDocument text, for LibreOffice to save as DOCX."""
    body = []
    for b in model["blocks"]:
        if b["t"] == "h1":
            body.append(f'<text:h text:style-name="Heading_20_1" text:outline-level="1">{escape(b["x"])}</text:h>')
        elif b["t"] == "p":
            runs = []
            for r in b["runs"]:
                style = "Tbi" if r["b"] and r["i"] else "Tb" if r["b"] else "Ti" if r["i"] else None
                t = escape(r["t"], quote=False)
                runs.append(f'<text:span text:style-name="{style}">{t}</text:span>' if style else t)
            body.append("<text:p>" + "".join(runs) + "</text:p>")
    return (
        '<?xml version="1.0" encoding="UTF-8"?><office:document '
        'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
        'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" '
        'office:mimetype="application/vnd.oasis.opendocument.text"><office:styles>'
        # A manuscript as publishers ask for it: 12 points, double spacing.
        '<style:default-style style:family="paragraph"><style:paragraph-properties fo:line-height="200%"/>'
        '<style:text-properties fo:font-size="12pt"/></style:default-style>'
        '<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" '
        'style:default-outline-level="1"><style:paragraph-properties fo:break-before="page"/></style:style>'
        '</office:styles><office:automatic-styles>'
        '<style:style style:name="Tb" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>'
        '<style:style style:name="Ti" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>'
        '<style:style style:name="Tbi" style:family="text"><style:text-properties fo:font-weight="bold" '
        'fo:font-style="italic"/></style:style></office:automatic-styles><office:body><office:text>'
        + "".join(body) + "</office:text></office:body></office:document>"
    )


def fallback_time(cmd, runs):
    walls = []
    for _ in range(runs + 1):
        t0 = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        walls.append(time.perf_counter() - t0)
    return statistics.median(walls[1:])


def compare(label, ours, theirs, runs):
    print(f"\n### {label}")
    print("  tessaryn-book:", " ".join(ours))
    print("  pandoc:       ", " ".join(theirs))
    bench = shutil.which("farm-bench")
    if bench:
        cmd = [bench, "-n", str(runs), "--timeout", "1200",
               "--vs", " ".join(f"'{a}'" if " " in a else a for a in theirs), "--", *ours]
        out = subprocess.run(cmd, capture_output=True, text=True)
        print("  " + (out.stdout + out.stderr).strip().replace("\n", "\n  "))
    else:
        a, b = fallback_time(ours, runs), fallback_time(theirs, runs)
        print(f"  median wall: tessaryn-book {a * 1000:.1f} ms, pandoc {b * 1000:.1f} ms, ratio A/B {a / b:.4f}")


def main():
    tool = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    pandoc = shutil.which("pandoc")
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not pandoc:
        print("pandoc is not installed (Debian package pandoc)")
        return 1
    print(subprocess.run([pandoc, "--version"], capture_output=True, text=True).stdout.splitlines()[0])
    work = tempfile.mkdtemp(prefix="tessaryn-bench-")
    try:
        for fmt in ("epub", "docx", "odt"):
            model = novel_model.model(fmt)
            mpath, hpath = os.path.join(work, f"novel-{fmt}.json"), os.path.join(work, f"novel-{fmt}.html")
            with open(mpath, "w", encoding="utf-8") as f:
                json.dump(model, f, ensure_ascii=False)
            with open(hpath, "w", encoding="utf-8") as f:
                f.write(html_of(model))
            words = len(re.findall(r"\S+", re.sub(r"<[^>]+>", " ", html_of(model))))
            out = os.path.join(work, f"ours.{fmt}")
            target = "epub3" if fmt == "epub" else fmt
            compare(f"write {fmt.upper()}: 60 chapters, {words} words ({os.path.getsize(mpath) // 1024} KiB model)",
                    [tool, mpath, "--out", out],
                    [pandoc, "-f", "html", "-t", target, "--metadata", "title=La Maison des pluies",
                     "-o", os.path.join(work, f"pandoc.{fmt}"), hpath], runs)

        if not soffice:
            print("\nLibreOffice is not installed: no manuscript to read")
            return 0
        model = novel_model.model("docx", MANUSCRIPT_WORDS, 40, seed=11)
        fodt = os.path.join(work, "manuscrit.fodt")
        with open(fodt, "w", encoding="utf-8") as f:
            f.write(fodt_of(model))
        subprocess.run([soffice, f"-env:UserInstallation=file://{work}/lo", "--headless", "--convert-to", "docx",
                        "--outdir", work, fodt], check=True, capture_output=True, timeout=1200)
        docx = os.path.join(work, "manuscrit.docx")
        with zipfile.ZipFile(docx) as z:
            size = z.getinfo("word/document.xml").file_size
        # Lay the DOCX out once to count its pages.
        subprocess.run([soffice, f"-env:UserInstallation=file://{work}/lo", "--headless", "--convert-to", "pdf",
                        "--outdir", work, docx], check=True, capture_output=True, timeout=1200)
        with open(os.path.join(work, "manuscrit.pdf"), "rb") as f:
            pages = len(re.findall(rb"/Type\s*/Page(?![a-zA-Z])", f.read()))
        paragraphs = len(json.loads(subprocess.run([tool, "--read", docx], capture_output=True, check=True).stdout))
        compare(f"read a DOCX manuscript by LibreOffice: {pages} pages, "
                f"{MANUSCRIPT_WORDS} words, {paragraphs} paragraphs, document.xml {size // 1024} KiB "
                f"(pandoc: DOCX to plain text)",
                [tool, "--read", docx], [pandoc, "-f", "docx", "-t", "plain", "-o", os.devnull, docx], runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
