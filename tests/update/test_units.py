"""The systemd units of the timer, as systemd itself reads them."""
import os
import shutil
import subprocess

import pytest

from conftest import NORRITH

PACKAGING = os.path.join(os.path.dirname(__file__), "..", "..", "packaging")


@pytest.mark.skipif(shutil.which("systemd-analyze") is None, reason="systemd-analyze is not installed")
def test_systemd_accepts_the_units(tmp_path):
    units = []
    for name in ["norrith-update.service", "norrith-update.timer"]:
        with open(os.path.join(PACKAGING, name)) as f:
            text = f.read()
        # verify looks for the programs a unit runs: the tool of this build
        # stands in for the installed one.
        (tmp_path / name).write_text(text.replace("/usr/bin/norrith ", os.path.abspath(NORRITH) + " "))
        units.append(str(tmp_path / name))
    r = subprocess.run(["systemd-analyze", "verify", "--man=no", *units], capture_output=True, text=True)
    assert r.returncode == 0 and r.stderr == "", r.stderr
