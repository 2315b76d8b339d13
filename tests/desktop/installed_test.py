"""The Debian package once installed, used as its users use it, with nothing in the environment
to steer GdkPixbuf, Qt or the MIME database (scripts/test_deb.sh runs this under `env -i`): kvr
and its man page and completion, the loader inside GdkPixbuf, the Qt plug-in inside Qt, the MIME
type, the thumbnailer entry as a file manager runs it, and Eye of GNOME showing a picture."""
import configparser
import os
import shlex
import subprocess

import pytest

import desktop_support as support

import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402
from PyQt5.QtGui import QImage, QImageReader  # noqa: E402
from PyQt5.QtCore import QMimeDatabase  # noqa: E402

FIXTURES = support.manifest()
SHOWN = [f for f in FIXTURES if f["kind"] != "unreadable" and f["entries"][0]["width"] * f["entries"][0]["height"] < 100000]
THUMBNAILER = "/usr/share/thumbnailers/kvr.thumbnailer"


def test_the_environment_is_empty_of_what_steers_the_hosts():
    for name in ["GDK_PIXBUF_MODULE_FILE", "GDK_PIXBUF_MODULEDIR", "QT_PLUGIN_PATH", "XDG_DATA_HOME",
                 "XDG_DATA_DIRS", "LD_LIBRARY_PATH"]:
        assert name not in os.environ


def test_kvr_runs_with_its_man_page_and_completion():
    version = subprocess.run(["kvr", "--version"], check=True, capture_output=True, text=True).stdout
    assert version.startswith("kvr ")
    assert subprocess.run(["man", "-w", "kvr"], check=True, capture_output=True, text=True).stdout.strip() == \
        "/usr/share/man/man1/kvr.1.gz"
    complete = ('source /usr/share/bash-completion/bash_completion; '
                'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; '
                '_completion_loader kvr; _kvr; printf "%s\\n" "${COMPREPLY[@]}"')

    def completions(*words):
        return subprocess.run(["bash", "-c", complete, "bash", *words], check=True, capture_output=True,
                              text=True).stdout.split()
    assert completions("kvr", "co") == ["convert"]
    assert set(completions("kvr", "convert", "--f")) == {"--format", "--force"}


@pytest.mark.parametrize("fixture", SHOWN, ids=lambda f: f["name"])
def test_gdk_pixbuf_opens_every_picture_through_the_installed_loader(fixture):
    animation = GdkPixbuf.PixbufAnimation.new_from_file(support.fixture_path(fixture, ""))
    support.assert_pixbuf_is(animation.get_static_image(), fixture["entries"][0], fixture["name"])


@pytest.mark.parametrize("fixture", SHOWN, ids=lambda f: f["name"])
def test_qt_reads_every_entry_through_the_installed_plug_in(fixture):
    reader = QImageReader(support.fixture_path(fixture))
    assert reader.imageCount() == len(fixture["entries"])
    for index, entry in enumerate(fixture["entries"]):
        image = reader.read().convertToFormat(QImage.Format_RGB888)
        assert (image.width(), image.height()) == (entry["width"], entry["height"])
        have = support.rows(image.constBits().asstring(image.sizeInBytes()), image.width(), image.height(),
                            image.bytesPerLine())
        assert have == support.expected_rgb(entry), f"{fixture['name']} entry {index}"


def test_the_system_names_the_type():
    fixture = next(f for f in FIXTURES if f["kind"] == "pack")
    path = support.fixture_path(fixture, "")
    gio = subprocess.run(["gio", "info", "--attributes=standard::content-type", path], check=True,
                         capture_output=True, text=True).stdout
    assert "standard::content-type: image/x-kvr" in gio
    assert QMimeDatabase().mimeTypeForFile(path).name() == "image/x-kvr"


def test_the_thumbnailer_entry_makes_a_thumbnail_as_a_file_manager_runs_it(tmp_path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.read(THUMBNAILER)
    section = entry["Thumbnailer Entry"]
    assert "image/x-kvr" in section["MimeType"].split(";")
    assert os.access(section["TryExec"], os.X_OK)
    for fixture, size, want in [("PP-2048x2048", "256", (256, 256)), ("pack-of-5", "128", None)]:
        out = tmp_path / f"{fixture}.png"
        out.write_bytes(b"")  # a file manager makes the file first, and may hold it open
        held = open(out, "rb")
        words = [{"%i": support.fixture_path({"name": fixture}, ""), "%o": str(out), "%s": size}.get(w, w)
                 for w in shlex.split(section["Exec"])]
        subprocess.run(words, check=True)
        thumbnail = GdkPixbuf.Pixbuf.new_from_file(str(out))
        assert GdkPixbuf.Pixbuf.get_file_info(str(out))[0].get_name() == "png"
        side = max(thumbnail.get_width(), thumbnail.get_height())
        if want:
            assert (thumbnail.get_width(), thumbnail.get_height()) == want
        else:
            assert 0 < side <= int(size)
        assert os.fstat(held.fileno()).st_size == out.stat().st_size
        held.close()


def test_eye_of_gnome_shows_a_picture(tmp_path):
    """The demonstration pack's first picture, which the screenshot in the README shows."""
    folder = tmp_path / "pictures"
    subprocess.run(["kvr", "extract", os.environ["KVR_DEMO_PACK"], "000.KVR", "-o", str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    picture = folder / "sunset.kvr"
    os.rename(folder / "000.KVR", picture)
    subprocess.run(["kvr", "convert", str(picture), "-o", str(tmp_path), "-q"], check=True)
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run(["/usr/bin/python3", os.path.join(here, "eog_screenshot.py"), str(picture),
                    str(tmp_path / "sunset.png"), os.environ["KVR_EOG_SCREENSHOT"]], check=True)
