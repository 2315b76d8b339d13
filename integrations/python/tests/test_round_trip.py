"""What Pillow saves as KVR opens again as the same image: every variant and awkward sizes
through `save`, packs through `save_all`, and the written packs listed by Tobek (through the kvr
tool, which lists with Tobek's own library) as their pictures in order."""

from __future__ import annotations

import json
import subprocess
from pathlib import Path

import numpy as np
import pytest
from conftest import DIST, PICTURES, Fixture, fixture_named
from PIL import Image, ImageSequence

import kvr


def assert_same_image(have: Image.Image, want: Image.Image, where: str) -> None:
    assert (have.mode, have.size) == (want.mode, want.size), where
    np.testing.assert_array_equal(np.asarray(have), np.asarray(want), err_msg=where)
    np.testing.assert_array_equal(np.asarray(have.convert("RGB")), np.asarray(want.convert("RGB")),
                                  err_msg=f"{where}: colours")


def reopened(image: Image.Image, path: Path, **options: object) -> Image.Image:
    image.save(path, **options)
    return Image.open(path)


@pytest.mark.parametrize("fixture", PICTURES, ids=repr)
def test_a_saved_fixture_opens_as_the_same_image(fixture: Fixture, scratch: Path) -> None:
    with Image.open(fixture.path) as image, reopened(image, scratch / "saved.kvr") as saved:
        assert_same_image(saved, image, fixture.file)
        # 4-bit stays 4-bit; 8-bit pictures use indexes past 15, which need 8 bits.
        want = {"pp": "pp", "long4": "pp", "PP": "PP", "long8": "PP", "DC": "DC"}
        assert kvr.open(scratch / "saved.kvr").variant == want[fixture.entries[0].variant]


def awkward_picture(variant: str, width: int, height: int) -> bytes:
    """A picture of `variant` whose every pixel and palette entry is drawn at random."""
    random = np.random.default_rng(width * 7919 + height)
    if variant == "DC":
        return kvr.encode(random.integers(0, 256, (height, width, 3), np.uint8), "DC")
    colours = 16 if variant in ("pp", "long4") else 256
    indexes = random.integers(0, colours, (height, width), np.uint8)
    indexes[-1, -1] = 0  # a 4-bit picture of an odd pixel count shows entry 0 there
    palette = [tuple(int(c) for c in rgb) for rgb in random.integers(0, 256, (colours, 3))]
    return kvr.encode_indexed(indexes, palette, variant)


AWKWARD = [(variant, width, height)
           for variant in ("PP", "DC", "pp", "long8", "long4")
           for width, height in ((1, 1), (5, 3), (7, 2), (2048, 1), (1, 2048), (2048, 2))
           if variant != "long4" or width * height % 2 == 0]


@pytest.mark.parametrize("variant,width,height", AWKWARD)
def test_awkward_sizes_open_again_as_the_same_image(variant: str, width: int, height: int,
                                                    scratch: Path) -> None:
    (scratch / "source.kvr").write_bytes(awkward_picture(variant, width, height))
    with Image.open(scratch / "source.kvr") as image, \
            reopened(image, scratch / "saved.kvr") as saved:
        assert image.mode == ("RGB" if variant == "DC" else "P")
        assert_same_image(saved, image, f"{variant} {width} x {height}")


def tobek_listing(path: Path) -> list[dict[str, object]]:
    listed = subprocess.run([DIST / "kvr", "list", "--json", path], check=True,
                            capture_output=True, text=True)
    return json.loads(listed.stdout)["entries"]


def test_save_all_of_a_pack_opens_as_the_same_frames(scratch: Path) -> None:
    mixed = fixture_named("mixed.kvr")
    with Image.open(mixed.path) as pack:
        pack.seek(3)
        pack.save("saved.kvr", save_all=True)
        assert pack.tell() == 3  # left on the frame it showed
        with Image.open("saved.kvr") as saved:
            assert saved.n_frames == pack.n_frames == len(mixed.entries)
            for k, (have, want) in enumerate(zip(ImageSequence.Iterator(saved),
                                                 ImageSequence.Iterator(pack))):
                assert_same_image(have, want, f"frame {k}")
    written = kvr.open("saved.kvr")
    listing = tobek_listing(scratch / "saved.kvr")
    assert [e["name"] for e in listing] == [f"{k:03}.KVR" for k in range(len(mixed.entries))]
    position = 0
    for entry, listed, want in zip(written, listing, mixed.entries):
        assert (listed["position"], listed["length"]) == (position, entry.length)
        assert (listed["width"], listed["height"], listed["depth"]) == \
            (want.width, want.height, want.depth)
        position += entry.length


def test_save_all_appends_images_in_order(scratch: Path) -> None:
    first = Image.new("RGB", (3, 2), (248, 0, 0))
    second = Image.open(fixture_named("pp-7x5.kvr").path)
    third = Image.open(fixture_named("offset.kvr").path)  # a pack of three: all its frames
    first.save("appended.kvr", save_all=True, append_images=[second, third])
    listing = tobek_listing(scratch / "appended.kvr")
    assert [(e["width"], e["height"]) for e in listing] == [(3, 2), (7, 5), (11, 3), (5, 5), (2, 2)]
    assert [e["variant"] for e in listing[:3]] == ["DC", "pp", "DC"]
    with Image.open("appended.kvr") as pack:
        pack.seek(1)
        assert_same_image(pack, second, "appended frame 1")


def test_write_pack_of_a_packs_entries_holds_the_same_pictures(scratch: Path) -> None:
    mixed = kvr.open(fixture_named("mixed.kvr").path)
    (scratch / "rewritten.kvr").write_bytes(kvr.write_pack(list(mixed)))
    rewritten = kvr.open(scratch / "rewritten.kvr")
    assert [e.data for e in rewritten] == [e.data for e in mixed]
    assert len(tobek_listing(scratch / "rewritten.kvr")) == len(mixed)
