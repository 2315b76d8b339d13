"""Bad input is a Python error with a message that says what is wrong, never a crash: bytes that
are no KVR, pictures and packs cut short, sizes out of range, arrays of the wrong shape or type,
files that cannot be read, and calls into libkvr with the wrong arguments."""

from __future__ import annotations

import ctypes
import os
import re
import subprocess
import warnings
from pathlib import Path

import numpy as np
import pytest
from conftest import DIST, fixture_named
from PIL import Image, UnidentifiedImageError

import kvr
from kvr import _library


def fixture_bytes(name: str) -> bytes:
    return fixture_named(name).path.read_bytes()


# (reason, bytes, message of kvr.open's KvrError, what Image.open raises)
NOT_SHOWN = [
    ("text", fixture_bytes("not-kvr.txt"), "not a KVR picture or pack", UnidentifiedImageError),
    ("nothing", b"", "not a KVR picture or pack", UnidentifiedImageError),
    ("a PNG signature", b"\x89PNG\r\n\x1a\n" + bytes(24), "not a KVR picture or pack",
     UnidentifiedImageError),
    ("a picture cut short", fixture_bytes("cut-picture.kvr"),
     "the picture runs past the end of its bytes (100 bytes of 774 missing)", kvr.KvrError),
    ("a header alone", fixture_bytes("PP-7x5.kvr")[:6],
     "the picture runs past the end of its bytes (547 bytes of 553 missing)", kvr.KvrError),
    ("a header of width 2049", b"PP\x08\x01\x00\x01" + bytes(2600), "not a KVR picture or pack",
     UnidentifiedImageError),
    ("a header of height 0", b"DC\x00\x01\x00\x00" + bytes(32), "not a KVR picture or pack",
     UnidentifiedImageError),
]


@pytest.mark.parametrize("reason,data,message,pillow_error", NOT_SHOWN,
                         ids=[case[0] for case in NOT_SHOWN])
def test_what_no_viewer_shows_is_refused(reason: str, data: bytes, message: str,
                                         pillow_error: type[Exception], scratch: Path) -> None:
    (scratch / "bad.kvr").write_bytes(data)
    with pytest.raises(kvr.KvrError, match=re.escape(f"bad.kvr: {message}")):
        kvr.open("bad.kvr")
    with pytest.raises(kvr.KvrError, match=re.escape(f"{len(data)} bytes: {message}")):
        kvr.open(data)
    with pytest.raises(pillow_error):
        Image.open("bad.kvr")


def test_kvr_error_is_a_value_error_with_libkvrs_code() -> None:
    with pytest.raises(ValueError) as raised:
        kvr.open(fixture_bytes("cut-picture.kvr"))
    assert isinstance(raised.value, kvr.KvrError)
    assert _library.strerror(raised.value.code) == "the picture runs past the end of its bytes"


def test_files_that_cannot_be_read_raise_the_usual_os_errors(scratch: Path) -> None:
    os.mkfifo("pipe.kvr")  # opened without waiting for a writer, and refused
    (scratch / "locked.kvr").write_bytes(fixture_bytes("PP-3x3.kvr"))
    os.chmod("locked.kvr", 0)
    cases = [("missing.kvr", FileNotFoundError), (".", IsADirectoryError),
             ("pipe.kvr", OSError)]
    if os.geteuid() != 0:  # root reads a file of mode 000
        cases.append(("locked.kvr", PermissionError))
    for name, error in cases:
        for call in (kvr.open, kvr.probe):
            with pytest.raises(error):
                call(name)
    with pytest.raises(FileNotFoundError):
        Image.open("missing.kvr")


def test_a_closed_pack_refuses_to_be_read() -> None:
    pack = kvr.open(fixture_named("mixed.kvr").path)
    entry = pack[0]
    with pack:
        pass
    for read in (lambda: entry.to_numpy(), lambda: entry.data, lambda: pack[1]):
        with pytest.raises(kvr.KvrError, match="the pack is closed"):
            read()
    with pytest.raises(IndexError, match="no entry 12 in a pack of 12"):
        kvr.open(fixture_named("mixed.kvr").path)[12]


def test_direct_colour_has_no_indexes() -> None:
    with pytest.raises(kvr.KvrError, match="pixel format unsuited to the picture"):
        kvr.open(fixture_named("DC-7x5.kvr").path).indexes()


# (reason, call, message)
BAD_ARGUMENTS = [
    ("no pixel", lambda: kvr.encode(np.zeros((0, 4, 3), np.uint8)), "1 to 2048 pixels each way"),
    ("2049 wide", lambda: kvr.encode(np.zeros((1, 2049, 3), np.uint8)),
     "2049 x 1 pixels: a KVR picture is 1 to 2048 pixels each way"),
    ("2049 high, indexed", lambda: kvr.encode_indexed(np.zeros((2049, 1), np.uint8), [(0, 0, 0)]),
     "1 x 2049 indexes as pp: a KVR picture is 1 to 2048 pixels each way"),
    ("float pixels", lambda: kvr.encode(np.zeros((2, 2, 3))), "pixels must be uint8, not float64"),
    ("grey pixels", lambda: kvr.encode(np.zeros((2, 2), np.uint8)),
     "pixels must be an array of height × width × 3 or 4, not of shape (2, 2)"),
    ("two channels", lambda: kvr.encode(np.zeros((2, 2, 2), np.uint8)), "not of shape (2, 2, 2)"),
    ("a list", lambda: kvr.encode([[[1, 2, 3]]]), "pixels must be uint8, not int64"),
    ("RGB indexes", lambda: kvr.encode_indexed(np.zeros((2, 2, 3), np.uint8), [(0, 0, 0)]),
     "indexes must be an array of height × width, not of shape (2, 2, 3)"),
    ("16-bit indexes", lambda: kvr.encode_indexed(np.zeros((2, 2), np.uint16), [(0, 0, 0)]),
     "indexes must be uint8, not uint16"),
    ("an unknown variant", lambda: kvr.encode(np.zeros((1, 1, 3), np.uint8), "dc"),
     "no variant 'dc': one of auto, PP, DC, pp, long8, long4"),
    ("long4, odd", lambda: kvr.encode(np.zeros((1, 3, 3), np.uint8), "long4"),
     "odd number of pixels"),
    ("indexed DC", lambda: kvr.encode_indexed(np.zeros((1, 1), np.uint8), [(0, 0, 0)], "DC"),
     "direct colour is kvr.encode's"),
    ("an index past the palette", lambda: kvr.encode_indexed(np.full((1, 2), 3, np.uint8),
                                                            [(0, 0, 0)]),
     "an index outside it"),
    ("17 colours for pp", lambda: kvr.encode_indexed(np.full((1, 2), 16, np.uint8),
                                                    [(0, 0, 0)] * 17, "pp"),
     "palette too large for the variant, or an index outside it"),
    ("pp, odd, last index not 0", lambda: kvr.encode_indexed(np.ones((1, 3), np.uint8),
                                                            [(0, 0, 0)] * 2, "pp"),
     "pp of an odd pixel count stores no index for its last pixel, which shows entry 0, not its "
     "index 1"),
    ("257 colours", lambda: kvr.encode_indexed(np.zeros((1, 1), np.uint8), [(0, 0, 0)] * 257),
     "a palette holds at most 256 colours, not 257"),
    ("a colour of 256", lambda: kvr.encode_indexed(np.zeros((1, 1), np.uint8), [(0, 256, 0)]),
     "palette entry 0 must be (red, green, blue) of 0 to 255, not (0, 256, 0)"),
    ("a pack of nothing", lambda: kvr.write_pack([]), "a pack holds at least one picture"),
    ("a pack of a cut picture", lambda: kvr.write_pack([fixture_bytes("PP-3x3.kvr"),
                                                        fixture_bytes("cut-picture.kvr")]),
     "picture 1 of the pack: the picture runs past the end of its bytes"),
    ("a pack of a pack", lambda: kvr.write_pack([fixture_bytes("offset.kvr")]),
     "picture 0 of the pack: not a KVR picture"),
]


@pytest.mark.parametrize("reason,call,message", BAD_ARGUMENTS,
                         ids=[case[0] for case in BAD_ARGUMENTS])
def test_bad_arguments_are_refused(reason: str, call: object, message: str) -> None:
    with pytest.raises(kvr.KvrError, match=re.escape(message)):
        call()  # type: ignore[operator]


def test_pillow_refuses_a_size_out_of_range_and_writes_nothing(scratch: Path) -> None:
    with pytest.raises(kvr.KvrError, match="2049 x 1 pixels: a KVR picture is 1 to 2048"):
        Image.new("RGB", (2049, 1)).save("wide.kvr")
    assert not (scratch / "wide.kvr").exists()


def declared_in_the_header() -> set[str]:
    header = (DIST / "kvr.h").read_text()
    return set(re.findall(r"KVR_API\s[^;]*?\b(kvr_\w+)\s*\(", header))


def test_every_function_of_kvr_h_has_its_types_declared() -> None:
    assert declared_in_the_header() == set(_library.SIGNATURES)
    for name in _library.SIGNATURES:
        function = getattr(_library.lib, name)
        assert function.argtypes is not None, name


def test_a_wrong_call_is_a_python_error_not_a_crash() -> None:
    lib = _library.lib
    with pytest.raises(TypeError):
        lib.kvr_probe(b"PP")  # too few arguments
    with pytest.raises(ctypes.ArgumentError):
        lib.kvr_probe(b"PP", 2, ctypes.byref(_library.Palette()))  # the wrong record
    with pytest.raises(ctypes.ArgumentError):
        lib.kvr_decoded_size(None, "RGB8", None)  # text for a number


def test_pillow_keeps_its_own_formats(scratch: Path) -> None:
    # Every file is offered to the broad header test first; what is not KVR goes on to Pillow.
    for name in ("a.png", "a.bmp", "a.gif", "a.tiff"):
        Image.new("RGB", (3, 2), (8, 16, 24)).save(name)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            with Image.open(name) as image:
                assert image.format != "KVR" and image.size == (3, 2)


# The records ctypes lays out, beside the C names they stand for in kvr.h.
RECORDS = {"kvr_picture_info": _library.PictureInfo, "kvr_probe_result": _library.ProbeResult,
           "kvr_palette": _library.Palette, "kvr_entry": _library.Entry, "kvr_cut": _library.Cut,
           "kvr_encode_options": _library.EncodeOptions, "kvr_encode_result": _library.EncodeResult,
           "kvr_pack_layout": _library.PackLayout}


def test_every_record_has_the_layout_kvr_h_gives_it(tmp_path: Path) -> None:
    # A record laid out shorter than the C one would have libkvr read or write past its end, so
    # every field's offset and every record's size is held to what a C compiler makes of kvr.h.
    lines = ['#include <stddef.h>', '#include <stdio.h>', '#include "kvr.h"', "int main(void) {"]
    want = []
    for c_name, record in RECORDS.items():
        lines.append(f'  printf("%zu\\n", sizeof({c_name}));')
        want.append(ctypes.sizeof(record))
        for field, _ in record._fields_:
            lines.append(f'  printf("%zu\\n", offsetof({c_name}, {field}));')
            want.append(getattr(record, field).offset)
    lines.append("  return 0;\n}")
    source = tmp_path / "layouts.c"
    source.write_text("\n".join(lines))
    program = tmp_path / "layouts"
    subprocess.run(["cc", "-I", str(DIST), str(source), "-o", str(program)], check=True)
    have = [int(line) for line in subprocess.run([program], check=True, capture_output=True,
                                                 text=True).stdout.split()]
    assert have == want
