"""The package as a user gets it: installed from the wheel into a fresh virtual environment, it
loads the libkvr the wheel carries; without one it loads the system's; it is typed; importing it
registers the KVR format with Pillow."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

from conftest import DIST, fixture_named
from PIL import Image

import kvr
from kvr import _library

PACKAGE = Path(kvr.__file__).parent


def test_the_package_and_its_libkvr_come_from_the_wheel() -> None:
    assert PACKAGE.is_relative_to(sys.prefix) and sys.prefix != sys.base_prefix
    assert _library.path == str(PACKAGE / "libkvr.so.1")
    assert (PACKAGE / "libkvr.so.1").read_bytes() == (DIST / "libkvr.so.1").read_bytes()
    assert kvr.libkvr_version() == "1.0.0"
    assert (PACKAGE / "py.typed").exists()


def test_without_its_own_libkvr_the_systems_is_loaded(tmp_path: Path) -> None:
    shutil.copytree(PACKAGE, tmp_path / "kvr", ignore=shutil.ignore_patterns("libkvr.so.1"))
    environment = dict(os.environ, PYTHONPATH=str(tmp_path), LD_LIBRARY_PATH=str(DIST))
    script = ("import kvr; from kvr import _library; "
              f"print(_library.path, kvr.open({str(fixture_named('pp-7x5.kvr').path)!r}).width)")
    loaded = subprocess.run([sys.executable, "-c", script], env=environment, check=True,
                            capture_output=True, text=True)
    assert loaded.stdout.split() == ["libkvr.so.1", "7"]


def test_import_registers_the_format_with_pillow() -> None:
    assert Image.registered_extensions()[".kvr"] == "KVR"
    assert "KVR" in Image.OPEN and "KVR" in Image.SAVE and "KVR" in Image.SAVE_ALL
