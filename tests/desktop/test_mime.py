"""The MIME type image/x-kvr in shared-mime-info's database, as gio, Qt (python3-pyqt5) and
xdg-mime read it: built by update-mime-database into a scratch folder with the system's own types
beside ours, which is then the only database each program sees (Qt 5 lets the last database
with a magic match win, so a second one could hide the answer)."""
import os
import subprocess

import pytest

import desktop_support as support

DATA = support.mime_database("mime-data", with_system_types=True)
os.environ["XDG_DATA_HOME"] = DATA
os.environ["XDG_DATA_DIRS"] = DATA

from PyQt5.QtCore import QMimeDatabase  # noqa: E402  (reads the environment when first used)

FIXTURES = support.manifest()
# A picture of every variant and the packs, named without the extension: told by content alone.
BY_CONTENT = [f for f in FIXTURES if f["name"].endswith("-5x3") or f["name"].endswith("-5x2")
              or f["kind"] == "pack"]
NOT_KVR = [f for f in FIXTURES if f["name"] == "text"]


def gio_type(path):
    out = subprocess.run(["gio", "info", "--attributes=standard::content-type", path],
                         check=True, capture_output=True, text=True).stdout
    return out.split("standard::content-type:")[1].strip()


def xdg_mime_type(path):
    return subprocess.run(["xdg-mime", "query", "filetype", path], check=True, capture_output=True,
                          text=True).stdout.strip()


def test_the_fixtures_cover_every_variant_and_a_pack():
    variants = {f["name"].split("-")[0] for f in BY_CONTENT if f["kind"] == "picture"}
    assert variants == {"PP", "DC", "pp", "long8", "long4"}
    assert any(f["kind"] == "pack" for f in BY_CONTENT)


@pytest.mark.parametrize("fixture", BY_CONTENT + NOT_KVR, ids=lambda f: f["name"])
def test_every_program_names_the_type_by_content(fixture):
    path = support.fixture_path(fixture, "")
    want = "text/plain" if fixture in NOT_KVR else "image/x-kvr"
    assert gio_type(path) == want
    assert QMimeDatabase().mimeTypeForFile(path).name() == want
    assert xdg_mime_type(path) == want


def test_the_type_is_named_by_its_extension_in_any_case():
    database = QMimeDatabase()
    for name in ["a.kvr", "B.KVR", "c.Kvr"]:
        assert database.mimeTypeForFile(name, QMimeDatabase.MatchExtension).name() == "image/x-kvr"
    kvr = database.mimeTypeForName("image/x-kvr")
    assert kvr.comment() == "KVR picture or pack"
    assert kvr.globPatterns() == ["*.kvr"]
    assert kvr.genericIconName() == "image-x-generic"
