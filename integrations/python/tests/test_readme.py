"""The README's two examples, taken from its text and run as a user runs them: in a folder that
holds the files they name."""

from __future__ import annotations

import re
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
from conftest import README, fixture_named
from PIL import Image

import kvr


def examples() -> list[str]:
    text = README.read_text()
    section = text[text.index("## Python: `import kvr`"):]
    section = section[:section.index("\n## ")]
    found = re.findall(r"^```python\n(.*?)^```$", section, re.S | re.M)
    assert len(found) == 2, "the README's Python section shows two examples"
    for code in found:
        assert len([line for line in code.splitlines() if line.strip()]) <= 5, code
    return found


def run(code: str, folder: Path) -> None:
    subprocess.run([sys.executable, "-c", code], cwd=folder, check=True)


@pytest.fixture(scope="module")
def readme_examples() -> list[str]:
    return examples()


def test_a_pack_to_png_files(readme_examples: list[str], scratch: Path) -> None:
    mixed = fixture_named("mixed.kvr")
    shutil.copy(mixed.path, scratch / "demo-pack.kvr")
    run(readme_examples[0], scratch)
    assert sorted(p.name for p in scratch.glob("*.png")) == \
        [f"{k:03}.png" for k in range(len(mixed.entries))]
    for k, want in enumerate(mixed.entries):
        with Image.open(scratch / f"{k:03}.png") as png:
            np.testing.assert_array_equal(np.asarray(png.convert("RGB")), want.rgb)


def test_a_png_to_kvr_pictures(readme_examples: list[str], scratch: Path) -> None:
    # Colours a colour word holds exactly, 1,024 of them: more than 16 or 256.
    ramp = np.arange(64 * 48).reshape(48, 64)
    pixels = np.stack([ramp % 32, ramp // 32 % 32, (ramp * 3) % 32], 2).astype(np.uint8) * 8
    Image.fromarray(pixels, "RGB").save(scratch / "title.png")
    run(readme_examples[1], scratch)
    title, reduced = kvr.open(scratch / "title.kvr"), kvr.open(scratch / "title-16.kvr")
    assert (title.variant, reduced.variant) == ("DC", "pp")
    np.testing.assert_array_equal(title.to_numpy(), pixels)
    assert (reduced.width, reduced.height) == (64, 48)
