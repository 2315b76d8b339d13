"""Every fixture picture and every entry of the fixture packs, through kvr.open and through
Pillow's Image.open, is what the native plug-ins show: Meran's pixels, palette and indexes, at
the place and under the name Tobek lists it."""

from __future__ import annotations

import io

import numpy as np
import pytest
from conftest import SHOWN, Expected, Fixture, fixture_named
from PIL import Image, ImageSequence

import kvr


def assert_shows(have: kvr.Picture, want: Expected, where: str) -> None:
    facts = (have.variant, have.width, have.height, have.depth)
    assert facts == (want.variant, want.width, want.height, want.depth), where
    np.testing.assert_array_equal(have.to_numpy(), want.rgb, err_msg=f"{where}: pixels")
    if want.depth == 24:
        assert have.palette is None, f"{where}: palette"
    if want.palette is not None:
        assert have.palette == want.palette, f"{where}: palette"
        np.testing.assert_array_equal(have.indexes(), want.indexes, err_msg=f"{where}: indexes")


def assert_frame(frame: Image.Image, want: Expected, where: str) -> None:
    assert frame.size == (want.width, want.height), where
    if want.depth == 24:
        assert frame.mode == "RGB", where
        np.testing.assert_array_equal(np.asarray(frame), want.rgb, err_msg=where)
        return
    assert frame.mode == "P", where
    np.testing.assert_array_equal(np.asarray(frame.convert("RGB")), want.rgb, err_msg=f"{where}: pixels")
    if want.palette is None:
        return
    np.testing.assert_array_equal(np.asarray(frame), want.indexes, err_msg=f"{where}: indexes")
    want_flat = [channel for rgb in want.palette for channel in rgb]
    assert frame.getpalette("RGB") == want_flat, f"{where}: palette"


@pytest.mark.parametrize("fixture", SHOWN, ids=repr)
@pytest.mark.parametrize("source", ["path", "bytes"])
def test_kvr_open_shows_what_the_plug_ins_show(fixture: Fixture, source: str) -> None:
    opened = kvr.open(fixture.path if source == "path" else fixture.path.read_bytes())
    assert kvr.probe(fixture.path) == fixture.kind
    if fixture.kind == "picture":
        assert isinstance(opened, kvr.Picture) and not isinstance(opened, kvr.Entry)
        assert opened.length == fixture.entries[0].length
        assert_shows(opened, fixture.entries[0], fixture.file)
        return
    assert isinstance(opened, kvr.Pack)
    with opened:
        assert len(opened) == len(fixture.entries)
        data = fixture.path.read_bytes()
        for entry, want in zip(opened, fixture.entries):
            where = f"{fixture.file} {want.name}"
            assert (entry.name, entry.position, entry.length) == \
                (want.name, want.position, want.length), where
            assert entry.data == data[want.position:want.position + want.length], where
            assert_shows(entry, want, where)
        assert opened[-1].name == fixture.entries[-1].name


@pytest.mark.parametrize("fixture", SHOWN, ids=repr)
@pytest.mark.parametrize("source", ["path", "file object"])
def test_pillow_opens_what_the_plug_ins_show(fixture: Fixture, source: str) -> None:
    opened = Image.open(fixture.path if source == "path" else io.BytesIO(fixture.path.read_bytes()))
    with opened as image:
        assert image.format == "KVR"
        assert image.n_frames == len(fixture.entries)
        assert image.is_animated == (len(fixture.entries) > 1)
        frames = 0
        for k, frame in enumerate(ImageSequence.Iterator(image)):
            assert image.tell() == k
            assert_frame(frame, fixture.entries[k], f"{fixture.file} frame {k}")
            frames += 1
        assert frames == len(fixture.entries)
        # Back to a frame of another size and mode, as a viewer steps back.
        image.seek(0)
        assert_frame(image, fixture.entries[0], f"{fixture.file} frame 0 again")


def test_a_frame_converts_to_the_plug_ins_colours() -> None:
    mixed = fixture_named("mixed.kvr")
    with Image.open(mixed.path) as image:
        for k, want in enumerate(mixed.entries):
            image.seek(k)
            np.testing.assert_array_equal(np.asarray(image.convert("RGB")), want.rgb)


@pytest.mark.parametrize("fixture", [fixture_named(name) for name in ("PP-3x3.kvr", "DC-7x5.kvr",
                                                                      "pp-7x5.kvr", "mixed.kvr")],
                         ids=repr)
def test_to_pillow_is_what_image_open_gives(fixture: Fixture) -> None:
    opened = kvr.open(fixture.path)
    first = opened if isinstance(opened, kvr.Picture) else opened[0]
    with Image.open(fixture.path) as image:
        have = first.to_pillow()
        assert (have.mode, have.size) == (image.mode, image.size)
        np.testing.assert_array_equal(np.asarray(have), np.asarray(image))
        assert have.getpalette() == image.getpalette()


def test_a_cut_pack_shows_the_entries_before_the_cut() -> None:
    cut = fixture_named("truncated.kvr")
    whole = fixture_named("mixed.kvr")
    seventh = whole.entries[6].position
    pack = kvr.open(cut.path)
    assert isinstance(pack, kvr.Pack)
    assert (len(pack), pack.cut_at) == (6, seventh)
    assert kvr.open(whole.path).cut_at is None
    with Image.open(cut.path) as image:
        assert (image.n_frames, image.info["kvr_cut_at"]) == (6, seventh)
    with Image.open(whole.path) as image:
        assert "kvr_cut_at" not in image.info


def test_a_lone_picture_decodes_even_too_short_for_a_viewers_file() -> None:
    # A direct-colour 1 × 1 picture is 8 bytes, fewer than the 16 that Meran reads of a file (the
    # native answers hand it over with zeros after it, as the kvr tool does); libkvr reads the 8
    # bytes alone, and shows the same pixel.
    tiny = fixture_named("DC-1x1.kvr")
    assert tiny.path.stat().st_size == 8 and tiny.kind == "picture"
    picture = kvr.open(tiny.path)
    assert (picture.variant, picture.width, picture.height, picture.length) == ("DC", 1, 1, 8)
    np.testing.assert_array_equal(picture.to_numpy(), tiny.entries[0].rgb)
    with Image.open(tiny.path) as image:
        assert (image.mode, image.size) == ("RGB", (1, 1))
        np.testing.assert_array_equal(np.asarray(image), tiny.entries[0].rgb)


def test_pillow_lets_go_of_files_as_for_its_own_formats() -> None:
    # A lone picture's file is closed once it is loaded; a pack's is kept for its other frames
    # until the image is closed.
    picture = Image.open(fixture_named("PP-3x3.kvr").path)
    file = picture.fp
    picture.load()
    assert file.closed
    pack = Image.open(fixture_named("mixed.kvr").path)
    file = pack.fp
    pack.load()
    pack.seek(1)
    pack.load()
    assert not file.closed
    pack.close()
    assert file.closed
