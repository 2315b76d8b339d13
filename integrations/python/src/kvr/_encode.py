"""Writing KVR: pictures from pixels or from palette indexes, and packs of pictures."""

from __future__ import annotations

import ctypes
import os
from collections.abc import Iterable, Sequence
from typing import Union

import numpy as np

from . import _library
from ._errors import KvrError, check
from ._open import Bytes, as_bytes
from ._picture import RGB, Picture

# libimagequant quantises on OpenMP threads, one a processor unless told: on the development
# machine a quantisation on 15 of them took 0.59 times as long as on one, for nearly three times
# the processor time of 4 (0.67 times as long); kvr encode takes at most 4 for a picture on its
# own, and so does this.
QUANTISER_THREADS = min(4, os.cpu_count() or 1)

FOUR_BIT = ("pp", "long4")


def _variant_number(variant: str) -> int:
    number = _library.VARIANT_NUMBERS.get(variant)
    if number is None:
        names = ", ".join(_library.VARIANT_NUMBERS)
        raise KvrError(f"no variant {variant!r}: one of {names}", _library.EINVAL)
    return number


def _uint8_array(array: object, what: str, shapes: str, dimensions: int,
                 channels: Sequence[int] = ()) -> np.ndarray:
    """`array` as a C-ordered `uint8` array of `dimensions` axes (the last one of `channels`
    when given), else KvrError naming what it should be."""
    pixels = np.asarray(array)
    if pixels.dtype != np.uint8:
        raise KvrError(f"{what} must be uint8, not {pixels.dtype}", _library.EINVAL)
    if pixels.ndim != dimensions or (channels and pixels.shape[-1] not in channels):
        raise KvrError(f"{what} must be an array of {shapes}, not of shape {pixels.shape}",
                       _library.EINVAL)
    return np.ascontiguousarray(pixels)


def _take(out: ctypes.c_void_p, size: ctypes.c_size_t) -> bytes:
    """The bytes libkvr allocated at `out`, which are then released."""
    try:
        return ctypes.string_at(out, size.value)
    finally:
        _library.lib.kvr_free(out)


def encode(pixels: np.ndarray, variant: str = "auto", dither: bool = False) -> bytes:
    """A KVR picture of `pixels`, an array of height × width × 3 (red, green, blue) or × 4 (and
    alpha) `uint8`, top row first; pixels that are not fully opaque are flattened onto black.

    Every colour becomes the nearest colour word (5 bits a channel and a flag that raises all
    three by half a step). `variant` "auto" takes the smallest of "pp", "PP" and "DC" that loses
    nothing; "pp", "PP", "long4" or "long8" of a picture of more colours than their 16 or 256
    reduces it with libimagequant, with Floyd-Steinberg dithering when `dither`; "DC" is never
    reduced. KvrError for a side outside 1 to 2048, "long4" of an odd pixel count, an array of
    the wrong shape or type.
    """
    array = _uint8_array(pixels, "pixels", "height × width × 3 or 4", 3, (3, 4))
    height, width, channels = array.shape
    pixel_format = _library.FORMAT_RGB8 if channels == 3 else _library.FORMAT_RGBA8
    options = _library.EncodeOptions(_variant_number(variant), int(bool(dither)),
                                     QUANTISER_THREADS)
    out = ctypes.c_void_p()
    size = ctypes.c_size_t()
    check(_library.lib.kvr_encode(array.ctypes.data, width, height, pixel_format,
                                  ctypes.byref(options), ctypes.byref(out), ctypes.byref(size),
                                  None), f"{width} x {height} pixels")
    return _take(out, size)


def _palette_struct(palette: Sequence[RGB]) -> _library.Palette:
    out = _library.Palette(len(palette))
    for k, colour in enumerate(palette):
        if len(colour) != 3 or any(not 0 <= channel <= 255 for channel in colour):
            raise KvrError(f"palette entry {k} must be (red, green, blue) of 0 to 255, not "
                           f"{colour!r}", _library.EINVAL)
        out.rgb[k][:] = [int(channel) for channel in colour]
    return out


def encode_indexed(indexes: np.ndarray, palette: Sequence[RGB], variant: str = "auto") -> bytes:
    """A 4- or 8-bit KVR picture of `indexes`, an array of height × width `uint8` (top row
    first), into `palette`, a list of (red, green, blue) of 0 to 255, kept exactly: the palette's
    colours become their nearest colour words (exactly themselves for a palette a KVR picture
    shows), the indexes stay as they are.

    `variant` "auto" takes "pp" (4-bit) when every index is below 16, unless the pixel count is
    odd and the last index is not 0 (a 4-bit picture of an odd pixel count stores no index for
    its last pixel, which shows entry 0), else "PP" (8-bit); "long8", "long4", "pp" and "PP" are
    taken as asked, and refused with a KvrError when they cannot keep the indexes.
    """
    array = _uint8_array(indexes, "indexes", "height × width", 2)
    height, width = array.shape
    number = _variant_number(variant)
    if len(palette) > 256:
        raise KvrError(f"a palette holds at most 256 colours, not {len(palette)}", _library.EINVAL)
    if variant == "DC":
        raise KvrError("encode_indexed writes the palette variants (PP, pp, long8, long4); "
                       "direct colour is kvr.encode's", _library.EINVAL)
    # An array of no pixel gets through to libkvr's size check, which names the error.
    top = int(array.max()) if array.size else 0
    last = int(array[-1, -1]) if array.size else 0
    odd = array.size % 2 == 1
    if variant == "auto":
        variant = "pp" if top < 16 and (not odd or last == 0) else "PP"
        number = _variant_number(variant)
    if variant in FOUR_BIT:
        if variant == "pp" and odd and last != 0:
            raise KvrError(f"pp of an odd pixel count stores no index for its last pixel, which "
                           f"shows entry 0, not its index {last}", _library.EINVAL)
        if top < 16:
            palette = palette[:16]  # entries no index of a 4-bit picture can reach
    words = _palette_struct(palette)
    size = ctypes.c_size_t()
    subject = f"{width} x {height} indexes as {variant}"
    check(_library.lib.kvr_picture_size(number, width, height, ctypes.byref(size)), subject)
    out = ctypes.create_string_buffer(size.value)
    check(_library.lib.kvr_encode_indexed(array.ctypes.data, width, height, ctypes.byref(words),
                                          number, out, size.value), subject)
    return out.raw


Encoded = Union[Bytes, Picture]


def _picture_bytes(picture: Encoded) -> bytes:
    if isinstance(picture, Picture):
        return picture.data
    return as_bytes(picture)


def write_pack(pictures: Iterable[Encoded]) -> bytes:
    """A KVR pack of `pictures` in order: the bytes of encoded pictures (kvr.encode's, a file's),
    or Picture objects, a pack's entries among them. They lie back to back, so that a viewer lists
    them as 000.KVR, 001.KVR, ... in this order, followed by the zero bytes its walk needs. A
    pack of one picture is that picture (which a viewer takes for a picture, not a pack). KvrError
    for no picture, or one that is not exactly one whole picture."""
    datas = [_picture_bytes(p) for p in pictures]
    if not datas:
        raise KvrError("a pack holds at least one picture", _library.EINVAL)
    layout = _library.PackLayout()
    for k, data in enumerate(datas):
        check(_library.lib.kvr_pack_layout_add(ctypes.byref(layout), data, len(data)),
              f"picture {k} of the pack")
    count = len(datas)
    addresses = (ctypes.c_void_p * count)(*[ctypes.cast(data, ctypes.c_void_p) for data in datas])
    sizes = (ctypes.c_size_t * count)(*[len(data) for data in datas])
    length = ctypes.c_size_t()
    check(_library.lib.kvr_pack_write(addresses, sizes, count, None, 0, ctypes.byref(length)),
          "pack")
    out = ctypes.create_string_buffer(length.value)
    check(_library.lib.kvr_pack_write(addresses, sizes, count, out, length.value,
                                      ctypes.byref(length)), "pack")
    return out.raw
