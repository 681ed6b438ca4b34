#!/usr/bin/env python3
"""Writes the DOCX and ODT books of the fixture models with tessaryn-book,
opens them in LibreOffice headless and checks what a reader sees: the
paragraphs in order (text export), bold and italic runs, and a new page
before every chapter heading (HTML export). Exit 77 without LibreOffice."""

import json
import os
import re
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soffice  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "books")
MODELS = ["roman.docx.json", "roman.odt.json", "controles.docx.json", "controles.odt.json"]
BLOCKS = ("p", "h1", "h2", "h3", "h4", "h5", "h6")


# What XML 1.0 forbids never reaches the book; U+000B is a line break.
FORBIDDEN = re.compile("[\x00-\x08\x0c\x0e-\x1f\ufffe\uffff]")


def block_texts(model):
    texts = ["".join(r["t"] for r in b["runs"]) if b["t"] == "p" else b["x"] for b in model["blocks"]]
    return [FORBIDDEN.sub("", t) for t in texts]


def expected_lines(model):
    """The text export: a line break inside a paragraph starts a new line."""
    return [line for t in block_texts(model) for line in t.split("\x0b")]


class Blocks(HTMLParser):
    """Block elements of LibreOffice's HTML export: text, styled pieces, page breaks."""

    def __init__(self):
        super().__init__()
        self.blocks, self.css, self.open, self.bold, self.italic, self.in_style = [], "", None, 0, 0, False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "style":
            self.in_style = True
        elif tag in BLOCKS:
            self.open = {"tag": tag, "cls": a.get("class") or "", "style": a.get("style") or "", "pieces": []}
        elif tag == "br" and self.open is not None:
            self.open["pieces"].append(("\n", self.bold > 0, self.italic > 0))
        elif tag == "b":
            self.bold += 1
        elif tag == "i":
            self.italic += 1

    def handle_endtag(self, tag):
        if tag == "style":
            self.in_style = False
        elif tag in BLOCKS and self.open:
            self.blocks.append(self.open)
            self.open = None
        elif tag == "b":
            self.bold -= 1
        elif tag == "i":
            self.italic -= 1

    def handle_data(self, data):
        if self.in_style:
            self.css += data
        elif self.open is not None:
            self.open["pieces"].append((data, self.bold > 0, self.italic > 0))

    def text(self, block):
        return re.sub(r"\s+", " ", "".join(p[0] for p in block["pieces"])).strip()

    def page_break(self, block):
        if "page-break-before: always" in block["style"]:
            return True
        for selector in [block["tag"]] + [f'{block["tag"]}.{c}' for c in block["cls"].split()]:
            rule = re.search(r"(?:^|[\s}])" + re.escape(selector) + r"\s*\{([^}]*)\}", self.css)
            if rule and "page-break-before: always" in rule.group(1):
                return True
        return False

    def style_of(self, block, word):
        for data, bold, italic in block["pieces"]:
            if word in data:
                return bold, italic
        return None


def check_book(name, model, txt_path, html_path):
    problems = []
    if not os.path.exists(txt_path) or not os.path.exists(html_path):
        return [f"{name}: LibreOffice could not open the book"]
    with open(txt_path, encoding="utf-8-sig") as f:
        lines = [line.rstrip("\r\n") for line in f]
    while lines and lines[-1] == "":
        lines.pop()
    if lines != expected_lines(model):
        problems.append(f"text export {lines!r} != {expected_lines(model)!r}")

    html = Blocks()
    with open(html_path, encoding="utf-8") as f:
        html.feed(f.read())
    blocks = [b for b in html.blocks]
    texts = [html.text(b) for b in blocks]
    want = [re.sub(r"\s+", " ", t.replace("\x0b", " ")).strip() for t in block_texts(model)]
    if texts != want:
        problems.append(f"HTML blocks {texts!r} != {want!r}")
        return problems
    for block, wanted in zip(blocks, model["blocks"]):
        breaks = html.page_break(block)
        if breaks != (wanted["t"] == "h1"):
            problems.append(f"page break before {html.text(block)!r}: {breaks}")
        for run in wanted.get("runs", []):
            word = FORBIDDEN.sub("", run["t"]).split("\x0b")[0].strip()
            if word and html.style_of(block, word) != (run["b"], run["i"]):
                problems.append(f"run {word!r} shows as (bold, italic) {html.style_of(block, word)}")
    return [f"{name}: {p}" for p in problems]


def main():
    tool = sys.argv[1]
    office = soffice.find_soffice()
    if not office:
        print("SKIP: LibreOffice (soffice) is not installed")
        return 77
    with tempfile.TemporaryDirectory() as work:
        books, models = [], {}
        for m in MODELS:
            with open(os.path.join(FIXTURES, m), encoding="utf-8") as f:
                model = json.load(f)
            out = os.path.join(work, m.replace(".json", "").replace(".", "-") + "." + model["format"])
            subprocess.run([tool, os.path.join(FIXTURES, m), "--out", out], check=True, capture_output=True)
            books.append(out)
            models[os.path.splitext(os.path.basename(out))[0]] = model
        soffice.convert(office, work, "txt:Text (encoded):UTF8,LF,,,", books, os.path.join(work, "txt"))
        soffice.convert(office, work, "html", books, os.path.join(work, "html"))
        problems = []
        for base, model in models.items():
            problems += check_book(base, model, os.path.join(work, "txt", base + ".txt"),
                                   os.path.join(work, "html", base + ".html"))
    for p in problems:
        print("FAIL", p)
    print(f"{len(models)} books checked in LibreOffice, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
