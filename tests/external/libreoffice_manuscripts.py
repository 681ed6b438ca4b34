#!/usr/bin/env python3
"""Has LibreOffice write the fixture manuscripts (headings of levels 1-3,
bold and italic, a table, a footnote) as DOCX and ODT, then reads them with
tessaryn-book --read: the paragraphs must be the expected ones and agree
with an independent reading by the same rules. Exit 77 without LibreOffice."""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manuscript_rules  # noqa: E402
import soffice  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "manuscripts")


def main():
    tool = sys.argv[1]
    office = soffice.find_soffice()
    if not office:
        print("SKIP: LibreOffice (soffice) is not installed")
        return 77
    sources = sorted(glob.glob(os.path.join(FIXTURES, "*.fodt")))
    problems, checked = [], 0
    with tempfile.TemporaryDirectory() as work:
        for s in sources:
            shutil.copy(s, work)
        copies = [os.path.join(work, os.path.basename(s)) for s in sources]
        for fmt in ("docx", "odt"):
            soffice.convert(office, work, fmt, copies, os.path.join(work, fmt))
        for s in sources:
            base = os.path.splitext(os.path.basename(s))[0]
            with open(os.path.join(FIXTURES, base + ".expected.json"), encoding="utf-8") as f:
                expected = json.load(f)
            for fmt in ("docx", "odt"):
                path = os.path.join(work, fmt, f"{base}.{fmt}")
                run = subprocess.run([tool, "--read", path], capture_output=True, timeout=60)
                if run.returncode != 0:
                    problems.append(f"{base}.{fmt}: {run.stderr.decode(errors='replace').strip()}")
                    continue
                got = [[p["text"], p["level"]] for p in json.loads(run.stdout)]
                rules = [[p["text"], p["level"]] for p in manuscript_rules.read_doc_paras(path)]
                checked += 1
                if got != expected[fmt]:
                    problems.append(f"{base}.{fmt}: got {got!r}, expected {expected[fmt]!r}")
                if got != rules:
                    problems.append(f"{base}.{fmt}: got {got!r}, the rules give {rules!r}")
    for p in problems:
        print("FAIL", p)
    print(f"{checked} manuscripts written by LibreOffice read, {len(problems)} problem(s)")
    return 1 if problems or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
