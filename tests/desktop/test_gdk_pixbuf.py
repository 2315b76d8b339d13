"""The GdkPixbuf loader inside GdkPixbuf (through python3-gi), against libkvr's pixels."""
import os
import subprocess

import pytest

import desktop_support as support

support.use_loader_from_build()

import gi  # noqa: E402  (GdkPixbuf reads its loader cache when first used)
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

FIXTURES = support.manifest()
SHOWN = [f for f in FIXTURES if f["kind"] != "unreadable"]
PACKS = [f for f in FIXTURES if f["kind"] == "pack"]
UNREADABLE = [f for f in FIXTURES if f["kind"] == "unreadable"]


def names(fixtures):
    return [f["name"] for f in fixtures]


def test_query_loaders_lists_the_loader_in_the_build_tree():
    cache = support.query_loaders(os.environ["KVR_PIXBUF_LOADERS"])
    assert "libpixbufloader-kvr.so" in cache
    assert '"kvr" 4 "gdk-pixbuf" "KVR picture or pack" "MIT"' in cache
    assert '"image/x-kvr" ""' in cache and '"kvr" ""' in cache
    kvr_format = [f for f in GdkPixbuf.Pixbuf.get_formats() if f.get_name() == "kvr"]
    assert kvr_format and kvr_format[0].get_mime_types() == ["image/x-kvr"]


@pytest.mark.parametrize("fixture", SHOWN, ids=names(SHOWN))
def test_new_from_file_gives_the_first_picture(fixture):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(support.fixture_path(fixture))
    support.assert_pixbuf_is(pixbuf, fixture["entries"][0], fixture["name"])


def frames(animation, count):
    """Every frame of an animation, walked as a program that pages does: one advance a frame,
    each at a later time."""
    start = GLib.TimeVal()
    start.tv_sec = 1000
    iterator = animation.get_iter(start)
    shown = [iterator.get_pixbuf()]
    assert iterator.get_delay_time() == -1
    for second in range(1, count + 1):
        now = GLib.TimeVal()
        now.tv_sec = 1000 + second
        if not iterator.advance(now):
            break
        shown.append(iterator.get_pixbuf())
    # The same time again never moves on.
    assert not iterator.advance(now)
    return shown


@pytest.mark.parametrize("fixture", PACKS, ids=names(PACKS))
def test_a_pack_is_an_animation_of_its_entries(fixture):
    entries = fixture["entries"]
    animation = GdkPixbuf.PixbufAnimation.new_from_file(support.fixture_path(fixture))
    assert not animation.is_static_image()
    assert animation.get_width() == max(e["width"] for e in entries)
    assert animation.get_height() == max(e["height"] for e in entries)
    support.assert_pixbuf_is(animation.get_static_image(), entries[0], "static image")
    shown = frames(animation, len(entries) + 2)
    assert len(shown) == len(entries), f"have {len(shown)} frames, want {len(entries)}"
    for index, (pixbuf, entry) in enumerate(zip(shown, entries)):
        support.assert_pixbuf_is(pixbuf, entry, f"{fixture['name']} frame {index}")


def test_a_picture_is_a_static_animation():
    fixture = next(f for f in FIXTURES if f["name"] == "pp-5x3")
    animation = GdkPixbuf.PixbufAnimation.new_from_file(support.fixture_path(fixture))
    assert animation.is_static_image()
    assert len(frames(animation, 3)) == 1


def load_incrementally(path, chunk, mime_type=None):
    loader = GdkPixbuf.PixbufLoader.new_with_mime_type(mime_type) if mime_type else GdkPixbuf.PixbufLoader()
    with open(path, "rb") as file:
        data = file.read()
    for at in range(0, len(data), chunk):
        loader.write(data[at:at + chunk])
    loader.close()
    return loader


@pytest.mark.parametrize("chunk", [1, 7, 4096])
def test_incremental_loading_gives_the_same_pictures(chunk):
    small = [f for f in SHOWN if all(e["width"] * e["height"] <= 4096 for e in f["entries"])]
    for fixture in small:
        loader = load_incrementally(support.fixture_path(fixture), chunk)
        support.assert_pixbuf_is(loader.get_pixbuf(), fixture["entries"][0], fixture["name"])
        shown = frames(loader.get_animation(), len(fixture["entries"]))
        assert len(shown) == len(fixture["entries"]), fixture["name"]


def test_incremental_loading_by_mime_type_and_of_the_largest():
    fixture = next(f for f in FIXTURES if f["name"] == "DC-2048x2048")
    loader = load_incrementally(support.fixture_path(fixture, ""), 65536, "image/x-kvr")
    support.assert_pixbuf_is(loader.get_pixbuf(), fixture["entries"][0], fixture["name"])


def test_new_from_file_at_size_scales_as_asked():
    fixture = next(f for f in FIXTURES if f["name"] == "PP-2048x2048")
    pixbuf = GdkPixbuf.Pixbuf.new_from_file_at_size(support.fixture_path(fixture), 128, 128)
    assert (pixbuf.get_width(), pixbuf.get_height()) == (128, 128)


@pytest.mark.parametrize("fixture", UNREADABLE, ids=names(UNREADABLE))
def test_what_shows_no_picture_is_the_loaders_error(fixture):
    with pytest.raises(GLib.Error) as failure:
        GdkPixbuf.Pixbuf.new_from_file(support.fixture_path(fixture))
    assert failure.value.matches(GdkPixbuf.pixbuf_error_quark(), GdkPixbuf.PixbufError.CORRUPT_IMAGE)
    assert "KVR: " in failure.value.message
    loader = GdkPixbuf.PixbufLoader.new_with_mime_type("image/x-kvr")
    loader.write(open(support.fixture_path(fixture), "rb").read())
    with pytest.raises(GLib.Error):
        loader.close()


def test_gdk_pixbuf_thumbnailer_makes_a_thumbnail(tmp_path):
    fixture = next(f for f in FIXTURES if f["name"] == "PP-2048x2048")
    out = tmp_path / "thumbnail.png"
    subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "64", support.fixture_path(fixture), str(out)], check=True)
    thumbnail = GdkPixbuf.Pixbuf.new_from_file(str(out))
    assert (thumbnail.get_width(), thumbnail.get_height()) == (64, 64)
