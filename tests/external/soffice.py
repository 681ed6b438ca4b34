"""Runs LibreOffice headless conversions with a private profile."""

import os
import shutil
import subprocess


def find_soffice():
    return shutil.which("soffice") or shutil.which("libreoffice")


def convert(soffice, work, target, files, outdir):
    """Converts every file in one call (LibreOffice starts slowly)."""
    profile = "file://" + os.path.join(work, "lo-profile")
    run = subprocess.run(
        [soffice, f"-env:UserInstallation={profile}", "--headless", "--norestore",
         "--convert-to", target, "--outdir", outdir, *files],
        capture_output=True, timeout=300,
    )
    if run.returncode != 0:
        raise RuntimeError(f"soffice --convert-to {target} failed: {run.stderr.decode(errors='replace')}")
