"""An independent reading of DOCX/ODT manuscripts by the import rules, used
as the expected answer for tessaryn-book --read.

Written over the standard library only (zipfile, expat through minidom), so
that a fault in the C++ reader cannot hide in a shared helper."""

import re
import zipfile
from xml.dom import expatbuilder

# The white space of a script's trim().
_SPACE = "".join(
    chr(c)
    for c in [9, 10, 11, 12, 13, 32, 0xA0, 0x1680, *range(0x2000, 0x200B), 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF]
)
_LEVEL = re.compile(r"(heading|titre|title)[^0-9]*([1-6])", re.IGNORECASE | re.ASCII)
_WORD = re.compile(r"heading|titre|title", re.IGNORECASE | re.ASCII)


class EntryMissing(Exception):
    pass


def _elements(node):
    """Every element below node, in document order."""
    stack = list(reversed(node.childNodes))
    while stack:
        n = stack.pop()
        if n.nodeType == n.ELEMENT_NODE:
            yield n
            stack.extend(reversed(n.childNodes))


def _text(node):
    out = []
    stack = list(reversed(node.childNodes))
    while stack:
        n = stack.pop()
        if n.nodeType in (n.TEXT_NODE, n.CDATA_SECTION_NODE):
            out.append(n.data)
        elif n.nodeType == n.ELEMENT_NODE:
            stack.extend(reversed(n.childNodes))
    return "".join(out)


def style_level(style_id):
    m = _LEVEL.search(style_id)
    if m:
        return int(m.group(2))
    return 1 if _WORD.search(style_id) else 0


def _parse(xml_bytes):
    text = xml_bytes.decode("utf-8", errors="replace")
    if text.startswith("\ufeff"):
        text = text[1:]
    return expatbuilder.parseString(text, namespaces=False)


def parse_docx(xml_bytes):
    doc = _parse(xml_bytes)
    out = []
    for p in doc.getElementsByTagName("w:p"):
        text = "".join(_text(t) for t in p.getElementsByTagName("w:t")).strip(_SPACE)
        styles = p.getElementsByTagName("w:pStyle")
        level = style_level(styles[0].getAttribute("w:val")) if styles else 0
        out.append({"text": text, "level": level})
    return out


def _outline_level(h):
    m = re.match(r"\s*\+?(\d+)", h.getAttribute("text:outline-level"))
    n = int(m.group(1)) if m else 0
    return n if n >= 1 else 1


def parse_odt(xml_bytes):
    doc = _parse(xml_bytes)
    out = []
    for e in _elements(doc):
        if e.tagName in ("text:p", "text:h"):
            level = _outline_level(e) if e.tagName == "text:h" else 0
            out.append({"text": _text(e).strip(_SPACE), "level": level})
    return out


def read_doc_paras(path, name=None):
    name = name or path
    odt = name.lower().endswith(".odt")
    entry = "content.xml" if odt else "word/document.xml"
    with zipfile.ZipFile(path) as z:
        try:
            data = z.read(entry)
        except KeyError:
            raise EntryMissing("archiveEntryMissing (" + entry + ")")
    return parse_odt(data) if odt else parse_docx(data)
