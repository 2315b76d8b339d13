"""What the desktop integrations' Python tests share: the fixtures' manifest, scratch MIME
databases, a GdkPixbuf loader cache that names the loader in the build tree, and pixel checks.

The paths come from the environment CTest gives each test (tests/desktop/CMakeLists.txt):
KVR_DESKTOP_FIXTURES, KVR_MIME_XML, KVR_PIXBUF_LOADERS and KVR_DESKTOP_SCRATCH."""
import json
import os
import shutil
import subprocess

FIXTURES = os.environ["KVR_DESKTOP_FIXTURES"]
SCRATCH = os.environ["KVR_DESKTOP_SCRATCH"]
os.makedirs(SCRATCH, exist_ok=True)


def manifest():
    """The fixtures: name, kind (picture, pack, unreadable) and the entries libkvr shows."""
    with open(os.path.join(FIXTURES, "manifest.json"), encoding="utf-8") as file:
        return json.load(file)["fixtures"]


def fixture_path(fixture, extension=".kvr"):
    return os.path.join(FIXTURES, fixture["name"] + extension)


def expected_rgb(entry):
    with open(os.path.join(FIXTURES, entry["rgb"]), "rb") as file:
        return file.read()


def mime_database(name, with_system_types):
    """A data folder whose mime/ holds a database built by update-mime-database from our MIME
    file, and with the system's own types (freedesktop.org.xml) when asked: pointing
    XDG_DATA_DIRS at that one folder alone gives a program one database."""
    data = os.path.join(SCRATCH, name)
    shutil.rmtree(data, ignore_errors=True)
    packages = os.path.join(data, "mime", "packages")
    os.makedirs(packages)
    shutil.copy(os.environ["KVR_MIME_XML"], packages)
    if with_system_types:
        shutil.copy("/usr/share/mime/packages/freedesktop.org.xml", packages)
    subprocess.run(["update-mime-database", os.path.join(data, "mime")], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return data


def query_loaders(moduledir):
    """gdk-pixbuf-query-loaders' cache of the loaders in `moduledir`, as text."""
    tool = subprocess.run(["pkg-config", "--variable=gdk_pixbuf_query_loaders", "gdk-pixbuf-2.0"],
                          check=True, capture_output=True, text=True).stdout.strip()
    environment = dict(os.environ, GDK_PIXBUF_MODULEDIR=moduledir)
    return subprocess.run([tool], check=True, capture_output=True, text=True, env=environment).stdout


def use_loader_from_build():
    """Has GdkPixbuf, in this process and the programs it starts, find our loader in the build
    tree and the type image/x-kvr in a scratch database; to be called before GdkPixbuf is
    imported."""
    cache = os.path.join(SCRATCH, "loaders.cache")
    with open(cache, "w", encoding="utf-8") as file:
        file.write(query_loaders(os.environ["KVR_PIXBUF_LOADERS"]))
    os.environ["GDK_PIXBUF_MODULE_FILE"] = cache
    os.environ["XDG_DATA_HOME"] = mime_database("pixbuf-data", with_system_types=False)


def rows(data, width, height, rowstride, channels=3):
    """Pixel rows without their padding, as one bytes object."""
    row = width * channels
    return b"".join(bytes(data[y * rowstride:y * rowstride + row]) for y in range(height))


def assert_pixbuf_is(pixbuf, entry, what):
    assert (pixbuf.get_width(), pixbuf.get_height()) == (entry["width"], entry["height"]), \
        f"{what}: have {pixbuf.get_width()} x {pixbuf.get_height()}, want {entry['width']} x {entry['height']}"
    assert pixbuf.get_n_channels() == 3 and not pixbuf.get_has_alpha(), f"{what}: not RGB without alpha"
    have = rows(pixbuf.get_pixels(), pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride())
    assert have == expected_rgb(entry), f"{what}: pixels differ from libkvr's"
