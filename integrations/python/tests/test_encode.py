"""Writing KVR: which variant Pillow's save and kvr.encode take for which image, what they keep
exactly, and what they reduce."""

from __future__ import annotations

import warnings
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import kvr


def exact_colour(k: int) -> tuple[int, int, int]:
    """A colour a KVR colour word holds exactly (5 bits a channel, widened by 8), different for
    every k below 1024."""
    return (8 * (k % 32), 8 * (k // 32 % 32), 8 * ((k * 5 + k // 32) % 32))


def palette_image(indexes: np.ndarray) -> Image.Image:
    image = Image.fromarray(indexes.astype(np.uint8), "P")
    image.putpalette([channel for k in range(256) for channel in exact_colour(k)])
    return image


def indexes_of(width: int, height: int, top: int, last: int) -> np.ndarray:
    """Indexes counting up from 0, the first `top` (the highest), the last `last`."""
    indexes = (np.arange(width * height) % (top + 1)).reshape(height, width)
    indexes[0, 0] = top
    indexes[-1, -1] = last
    return indexes.astype(np.uint8)


def saved(image: Image.Image, path: Path, **options: object) -> tuple[str, Image.Image]:
    image.save(path, **options)
    return kvr.open(path).variant, Image.open(path)


# (reason, width, height, highest index, last pixel's index, save options, variant written,
#  whether the indexes come back exactly as they were)
PALETTE_CASES = [
    ("every index below 16: 4-bit", 4, 2, 15, 3, {}, "pp", True),
    ("odd pixel count, last index 0: 4-bit", 5, 3, 15, 0, {}, "pp", True),
    ("odd pixel count, last index not 0: 8-bit", 5, 3, 15, 9, {}, "PP", True),
    ("an index past 15: 8-bit", 4, 2, 200, 3, {}, "PP", True),
    ("long8 as asked", 5, 3, 15, 9, {"variant": "long8"}, "long8", True),
    ("long4 as asked", 4, 2, 15, 3, {"variant": "long4"}, "long4", True),
    ("pp as asked, last index not 0: two entries swapped", 5, 3, 15, 9, {"variant": "pp"}, "pp",
     False),
    ("DC as asked", 5, 3, 200, 9, {"variant": "DC"}, "DC", False),
]


@pytest.mark.parametrize("reason,width,height,top,last,options,want,kept", PALETTE_CASES,
                         ids=[case[0] for case in PALETTE_CASES])
def test_a_palette_image_keeps_its_pixels(reason: str, width: int, height: int, top: int,
                                          last: int, options: dict[str, str], want: str,
                                          kept: bool, scratch: Path) -> None:
    image = palette_image(indexes_of(width, height, top, last))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        variant, reopened = saved(image, scratch / "saved.kvr", **options)
    assert variant == want, f"have {variant}, want {want}: {reason}"
    assert [str(w.message) for w in caught if "swapped" in str(w.message)] == \
        ([f"pp of an odd pixel count stores no index for its last pixel, which shows entry 0: "
          f"palette entries 0 and {last} swapped"] if reason.endswith("swapped") else [])
    with reopened:
        np.testing.assert_array_equal(np.asarray(reopened.convert("RGB")),
                                      np.asarray(image.convert("RGB")), err_msg=reason)
        assert np.array_equal(np.asarray(reopened), np.asarray(image)) == kept, reason


def test_a_palette_image_too_rich_for_4_bits_is_reduced(scratch: Path) -> None:
    image = palette_image(indexes_of(16, 16, 99, 1))
    variant, reopened = saved(image, scratch / "reduced.kvr", variant="pp")
    with reopened:
        assert (variant, reopened.mode) == ("pp", "P")
        assert len(np.unique(np.asarray(reopened))) <= 16


def test_long4_of_an_odd_pixel_count_is_refused(scratch: Path) -> None:
    image = palette_image(indexes_of(5, 3, 15, 0))
    with pytest.raises(kvr.KvrError, match="odd number of pixels"):
        image.save(scratch / "odd.kvr", variant="long4")
    assert not (scratch / "odd.kvr").exists()


def test_rgb_is_written_as_direct_colour_unless_asked(scratch: Path) -> None:
    pixels = np.array([[exact_colour(k) for k in range(40)]] * 3, np.uint8)  # 40 colours
    image = Image.fromarray(pixels, "RGB")
    cases = [({}, "DC"), ({"variant": "auto"}, "PP"), ({"variant": "long8"}, "long8")]
    for options, want in cases:
        variant, reopened = saved(image, scratch / "rgb.kvr", **options)
        with reopened:
            assert variant == want, options
            np.testing.assert_array_equal(np.asarray(reopened.convert("RGB")), pixels)
    few = Image.fromarray(pixels[:, :16], "RGB")
    assert saved(few, scratch / "few.kvr", variant="auto")[0] == "pp"


def test_dither_reaches_the_quantiser(scratch: Path) -> None:
    ramp = np.repeat(np.linspace(0, 255, 64, dtype=np.uint8)[None, :, None], 8, 0)
    image = Image.fromarray(np.repeat(ramp, 3, 2), "RGB")
    image.save(scratch / "plain.kvr", variant="pp")
    image.save(scratch / "dithered.kvr", variant="pp", dither=True)
    plain, dithered = (kvr.open(scratch / n) for n in ("plain.kvr", "dithered.kvr"))
    assert plain.variant == dithered.variant == "pp"
    assert not np.array_equal(plain.indexes(), dithered.indexes())


@pytest.mark.parametrize("mode", ["RGBA", "LA", "PA"])
def test_alpha_is_flattened_onto_black(mode: str, scratch: Path) -> None:
    rgba = np.zeros((2, 2, 4), np.uint8)
    rgba[:, :, :3] = exact_colour(37) if mode != "LA" else (200, 200, 200)
    rgba[0, :, 3] = 255  # the top row opaque, the bottom one transparent
    opaque = Image.fromarray(rgba, "RGBA")
    image = opaque.convert(mode[:-1]).convert(mode)  # Pillow's RGBA to PA drops the alpha
    image.putalpha(opaque.getchannel("A"))
    image.save(scratch / "flat.kvr")
    have = kvr.open(scratch / "flat.kvr").to_numpy()
    np.testing.assert_array_equal(have[1], np.zeros((2, 3), np.uint8))
    np.testing.assert_array_equal(have[0], np.asarray(image.convert("RGB"))[0])


@pytest.mark.parametrize("mode", ["L", "1", "I", "F", "CMYK", "YCbCr"])
def test_other_modes_are_written_as_their_rgb(mode: str, scratch: Path) -> None:
    image = Image.fromarray(np.array([[0, 8, 100, 248]], np.uint8), "L").convert(mode)
    image.save(scratch / "other.kvr")
    want = kvr.open(kvr.encode(np.asarray(image.convert("RGB")), "DC")).to_numpy()
    np.testing.assert_array_equal(kvr.open(scratch / "other.kvr").to_numpy(), want)


@pytest.mark.parametrize("colours,want", [(1, "pp"), (16, "pp"), (17, "PP"), (256, "PP"),
                                          (257, "DC")])
def test_encode_auto_takes_the_smallest_variant_that_loses_nothing(colours: int,
                                                                   want: str) -> None:
    pixels = np.array([[exact_colour(k % colours) for k in range(300)]], np.uint8)
    picture = kvr.open(kvr.encode(pixels))
    assert picture.variant == want
    np.testing.assert_array_equal(picture.to_numpy(), pixels)


def test_encode_flattens_alpha_as_the_tool_does() -> None:
    rgba = np.array([[[248, 120, 8, 255], [248, 120, 8, 0]]], np.uint8)
    np.testing.assert_array_equal(kvr.open(kvr.encode(rgba, "DC")).to_numpy(),
                                  [[[248, 120, 8], [0, 0, 0]]])


@pytest.mark.parametrize("variant", ["PP", "pp", "long8", "long4"])
def test_encode_indexed_keeps_indexes_and_palette(variant: str) -> None:
    colours = 16 if variant in ("pp", "long4") else 256
    indexes = indexes_of(6, 3, colours - 1, 0)
    palette = [exact_colour(k + 300) for k in range(colours)]
    picture = kvr.open(kvr.encode_indexed(indexes, palette, variant))
    assert (picture.variant, picture.palette) == (variant, palette)
    np.testing.assert_array_equal(picture.indexes(), indexes)


def test_encode_indexed_takes_the_nearest_colour_words() -> None:
    # (12, 12, 12) and (252, 4, 4) are words of the flag, which raises all three channels by 4.
    picture = kvr.open(kvr.encode_indexed(np.zeros((1, 2), np.uint8), [(13, 13, 13), (255, 0, 3)]))
    assert picture.palette[:2] == [(12, 12, 12), (252, 4, 4)]


def test_write_pack_takes_bytes_and_pictures() -> None:
    one = kvr.encode(np.zeros((2, 3, 3), np.uint8), "DC")
    two = kvr.open(kvr.encode_indexed(np.ones((4, 4), np.uint8), [(0, 0, 0), (8, 8, 8)]))
    pack = kvr.open(kvr.write_pack([one, two, bytearray(one), memoryview(two.data)]))
    assert isinstance(pack, kvr.Pack)
    assert [e.data for e in pack] == [one, two.data, one, two.data]
    # A pack of one picture is that picture; one so short that a viewer's walk would read past
    # its end gets the zero bytes that walk needs after it.
    lone = kvr.encode(np.zeros((4, 4, 3), np.uint8), "DC")
    assert kvr.write_pack([lone]) == lone
    assert kvr.write_pack([one]) == one + bytes(32 - len(one))
