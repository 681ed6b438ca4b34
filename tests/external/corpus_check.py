#!/usr/bin/env python3
"""Reads every manuscript of the shared corpus (and any extra folders given)
with tessaryn-book --read and compares the paragraphs and levels with an
independent reading by the same rules. Exit 77 when the corpus is absent."""

import json
import os
import subprocess
import sys
from xml.parsers.expat import ExpatError

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manuscript_rules  # noqa: E402


def check(tool, path):
    expected_error = None
    try:
        expected = manuscript_rules.read_doc_paras(path)
    except manuscript_rules.EntryMissing as e:
        expected, expected_error = None, str(e)
    except ExpatError:
        expected = "not well formed"
    run = subprocess.run([tool, "--read", path], capture_output=True, timeout=60)
    if run.returncode not in (0, 1):
        return f"crashed or aborted (exit {run.returncode}): {run.stderr.decode(errors='replace')[:300]}"
    if expected_error is not None:
        got = run.stderr.decode().strip()
        want = "tessaryn-book: " + expected_error
        return None if run.returncode == 1 and got == want else f"expected error {want!r}, got {got!r}"
    if run.returncode != 0:
        return "failed: " + run.stderr.decode(errors="replace").strip()
    got = json.loads(run.stdout)
    if expected == "not well formed":
        return None  # only what came before the fault; not crashing is the rule
    if got != expected:
        for i, (a, b) in enumerate(zip(got, expected)):
            if a != b:
                return f"paragraph {i}: got {a!r}, expected {b!r}"
        return f"got {len(got)} paragraphs, expected {len(expected)}"
    return None


def main():
    if len(sys.argv) < 3:
        print("usage: corpus_check.py TESSARYN_BOOK CORPUS_DIR [MORE_DIRS…]", file=sys.stderr)
        return 2
    tool, folders = sys.argv[1], sys.argv[2:]
    if not os.path.isdir(folders[0]):
        print(f"SKIP: corpus folder {folders[0]} is absent")
        return 77
    files = sorted(
        os.path.join(root, f)
        for folder in folders
        for root, _, names in os.walk(folder)
        for f in names
        if f.lower().endswith((".docx", ".odt"))
    )
    failures, paragraphs = 0, 0
    for path in files:
        problem = check(tool, path)
        if problem:
            failures += 1
            print(f"FAIL {os.path.relpath(path, folders[0])}: {problem}")
    print(f"{len(files) - failures}/{len(files)} manuscripts read as the rules say")
    return 1 if failures or not files else 0


if __name__ == "__main__":
    sys.exit(main())
