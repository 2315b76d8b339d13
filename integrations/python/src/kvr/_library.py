"""libkvr, loaded with ctypes, and the types and signatures of kvr.h.

Every function of kvr.h is declared here with its argument and result types, so that a call with
the wrong arguments is a Python error (ctypes.ArgumentError or TypeError), never a call into C
with whatever the arguments happen to be. ctypes releases the GIL around every call, and libkvr
keeps no global state, so pictures decode on several threads at once.
"""

from __future__ import annotations

import ctypes
import os
from ctypes import (POINTER, Structure, c_char, c_char_p, c_int, c_size_t, c_uint, c_uint8,
                    c_uint16, c_uint32, c_uint64, c_void_p)

# The soname: the wheel carries the library under this name beside this file; without it, the
# system's (a libkvr package) is found by the dynamic loader.
SONAME = "libkvr.so.1"

# kvr_format
FORMAT_RGB8 = 1
FORMAT_RGBA8 = 2
FORMAT_INDEX8 = 3

# kvr_kind
KIND_NEITHER = 0
KIND_PICTURE = 1
KIND_PACK = 2

# The kvr_error values Python uses by name; the rest only name themselves through kvr_strerror.
OK = 0
EINVAL = 1
EIO = 3
ENOTFILE = 4
ENOTKVR = 6
ETRUNCATED = 7


class PictureInfo(Structure):
    _fields_ = [("variant", c_int), ("width", c_uint32), ("height", c_uint32),
                ("depth", c_uint32), ("length", c_uint32)]


class ProbeResult(Structure):
    _fields_ = [("kind", c_int), ("picture", PictureInfo), ("trailing", c_uint64),
                ("missing", c_uint64)]


class Palette(Structure):
    _fields_ = [("count", c_uint32), ("rgb", c_uint8 * 3 * 256)]


class Entry(Structure):
    _fields_ = [("name", c_char * 16), ("position", c_uint32), ("picture", PictureInfo)]


class Cut(Structure):
    _fields_ = [("found", c_int), ("position", c_uint32), ("needs", c_uint32),
                ("remains", c_uint32)]


class EncodeOptions(Structure):
    # The quantiser's allocator stays the C library's (both null).
    _fields_ = [("variant", c_int), ("dither", c_int), ("threads", c_uint),
                ("quantiser_malloc", c_void_p), ("quantiser_free", c_void_p)]


class EncodeResult(Structure):
    _fields_ = [("variant", c_int), ("quantised", c_int), ("colours", c_uint32)]


class PackLayout(Structure):
    _fields_ = [("length", c_uint64), ("count", c_uint32), ("first_length", c_uint32),
                ("last_length", c_uint32)]


_size_p = POINTER(c_size_t)
_out_p = POINTER(c_void_p)
_info_p = POINTER(PictureInfo)
_palette_p = POINTER(Palette)

# name: (result type, argument types), in kvr.h's order.
SIGNATURES = {
    "kvr_strerror": (c_char_p, [c_int]),
    "kvr_version": (c_uint32, []),
    "kvr_version_string": (c_char_p, []),
    "kvr_variant_name": (c_char_p, [c_int]),
    "kvr_probe": (c_int, [c_void_p, c_size_t, POINTER(ProbeResult)]),
    "kvr_probe_file": (c_int, [c_char_p, POINTER(ProbeResult)]),
    "kvr_decoded_size": (c_int, [_info_p, c_int, _size_p]),
    "kvr_decode": (c_int, [c_void_p, c_size_t, c_int, c_void_p, c_size_t, _info_p, _palette_p]),
    "kvr_decode_alloc": (c_int, [c_void_p, c_size_t, c_int, _out_p, _size_p, _info_p, _palette_p]),
    "kvr_decode_file": (c_int, [c_char_p, c_int, _out_p, _size_p, _info_p, _palette_p]),
    "kvr_palette_words": (c_int, [c_void_p, c_size_t, POINTER(c_uint16), POINTER(c_uint32)]),
    "kvr_free": (None, [c_void_p]),
    "kvr_pack_open": (c_int, [c_void_p, c_size_t, _out_p]),
    "kvr_pack_open_file": (c_int, [c_char_p, _out_p]),
    "kvr_pack_close": (None, [c_void_p]),
    "kvr_pack_count": (c_size_t, [c_void_p]),
    "kvr_pack_entry": (c_int, [c_void_p, c_size_t, POINTER(Entry)]),
    "kvr_pack_cut": (None, [c_void_p, POINTER(Cut)]),
    "kvr_pack_read": (c_int, [c_void_p, c_size_t, c_void_p, c_size_t]),
    "kvr_pack_decode": (c_int, [c_void_p, c_size_t, c_int, c_void_p, c_size_t, _palette_p]),
    "kvr_pack_decode_alloc": (c_int, [c_void_p, c_size_t, c_int, _out_p, _size_p, _palette_p]),
    "kvr_encode": (c_int, [c_void_p, c_uint32, c_uint32, c_int, POINTER(EncodeOptions), _out_p,
                           _size_p, POINTER(EncodeResult)]),
    "kvr_picture_size": (c_int, [c_int, c_uint32, c_uint32, _size_p]),
    "kvr_encode_indexed": (c_int, [c_void_p, c_uint32, c_uint32, _palette_p, c_int, c_void_p,
                                   c_size_t]),
    "kvr_pack_layout_add": (c_int, [POINTER(PackLayout), c_void_p, c_size_t]),
    "kvr_pack_layout_padding": (c_int, [POINTER(PackLayout), POINTER(c_uint32)]),
    "kvr_pack_write": (c_int, [POINTER(c_void_p), _size_p, c_size_t, c_void_p, c_size_t, _size_p]),
}


def _load() -> tuple[ctypes.CDLL, str]:
    """The wheel's own libkvr when it carries one, else the system's; with its path or name."""
    bundled = os.path.join(os.path.dirname(os.path.abspath(__file__)), SONAME)
    name = bundled if os.path.exists(bundled) else SONAME
    try:
        library = ctypes.CDLL(name)
    except OSError as error:
        raise ImportError(
            f"kvr cannot load {name}: {error} (libkvr needs libimagequant.so.0 and libgomp.so.1; "
            "on Debian: apt-get install libimagequant0 libgomp1)") from error
    for function, (result, arguments) in SIGNATURES.items():
        entry = getattr(library, function)
        entry.restype = result
        entry.argtypes = arguments
    return library, name


lib, path = _load()


def strerror(code: int) -> str:
    """libkvr's description of the error `code`."""
    return lib.kvr_strerror(code).decode()


def version() -> str:
    """The version of the libkvr that runs ("1.0.0")."""
    return lib.kvr_version_string().decode()


# Variant names, from libkvr: "auto" and the five it writes, by number.
VARIANT_NUMBERS = {lib.kvr_variant_name(number).decode(): number for number in range(6)}
VARIANT_NAMES = {number: name for name, number in VARIANT_NUMBERS.items()}
