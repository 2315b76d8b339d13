"""What the tests are held to: the fixture files that write_web_fixtures wrote with the native
plug-ins' answers for each (Meran's pixels, palettes and indexes, Tobek's listings), and the
project's built files. scripts/test_python.sh names them in the environment:
  KVR_PYTHON_FIXTURES  the fixtures' folder, with expected.json
  KVR_DIST             dist/: kvr (the tool), kvr.h and libkvr.so.1 as installed
  KVR_README           the project's README.md, whose examples are run
"""

from __future__ import annotations

import json
import os
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np
import pytest

FIXTURES = Path(os.environ["KVR_PYTHON_FIXTURES"])
DIST = Path(os.environ["KVR_DIST"])
README = Path(os.environ["KVR_README"])


@dataclass
class Expected:
    """One entry as the native plug-ins answer it."""

    name: str
    position: int
    length: int
    variant: str
    width: int
    height: int
    depth: int
    rgb: np.ndarray  # height × width × 3, Meran's pixels
    # Meran's palette (16 or 256 colours) and indexes (height × width) of a 4- or 8-bit entry:
    # None for direct colour, and for the entries of the big packs, whose palettes the fixture
    # writer leaves out (their pixels are still held to Meran's).
    palette: list[tuple[int, int, int]] | None = None
    indexes: np.ndarray | None = None


@dataclass
class Fixture:
    file: str
    kind: str  # "picture", "pack" or "unknown"
    entries: list[Expected] = field(default_factory=list)

    @property
    def path(self) -> Path:
        return FIXTURES / self.file

    def __repr__(self) -> str:  # names the case in pytest's ids
        return self.file


def _load() -> list[Fixture]:
    files = []
    for found in json.loads((FIXTURES / "expected.json").read_text())["files"]:
        path = FIXTURES / found["file"]
        rgba = path.with_name(path.name + ".rgba")
        index = path.with_name(path.name + ".index")
        fixture = Fixture(found["file"], found["kind"])
        for entry in found["entries"]:
            shape = (entry["height"], entry["width"])
            pixels = shape[0] * shape[1]
            rgb = np.fromfile(rgba, np.uint8, pixels * 4, offset=entry["rgbaOffset"])
            expected = Expected(entry["name"], entry["position"], entry["length"],
                                entry["variant"], entry["width"], entry["height"],
                                entry["depth"], rgb.reshape(shape + (4,))[:, :, :3])
            if "palette" in entry:
                # Each swatch is red, green, blue and the file's colour word.
                expected.palette = [tuple(swatch[:3]) for swatch in entry["palette"]]
                expected.indexes = np.fromfile(index, np.uint8, pixels,
                                               offset=entry["indexOffset"]).reshape(shape)
            fixture.entries.append(expected)
        files.append(fixture)
    return files


ALL = _load()
# The files the native plug-ins show: pictures (one entry) and packs (their listed entries).
SHOWN = [f for f in ALL if f.entries]
PICTURES = [f for f in SHOWN if f.kind == "picture"]


def fixture_named(name: str) -> Fixture:
    return next(f for f in ALL if f.file == name)


@pytest.fixture
def scratch(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    """A fresh folder, the current one for the test."""
    monkeypatch.chdir(tmp_path)
    return tmp_path
