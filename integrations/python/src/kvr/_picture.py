"""Pictures: one KVR picture held in memory, and what every picture offers (its header's facts,
its palette, its pixels as NumPy arrays or a Pillow image)."""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING

import numpy as np

from . import _library
from ._errors import check

if TYPE_CHECKING:
    from PIL import Image

RGB = tuple[int, int, int]


def palette_list(palette: _library.Palette) -> list[RGB] | None:
    """A decoded palette as RGB triples, None for direct colour."""
    if palette.count == 0:
        return None
    return [tuple(palette.rgb[k]) for k in range(palette.count)]  # type: ignore[misc]


class Picture:
    """A KVR picture: its header's facts, and its pixels decoded as a viewer shows them.

    `variant` is "PP", "DC", "pp", "long8" or "long4"; `width` and `height` are 1 to 2048; `depth`
    is 4 or 8 for palette pictures, 24 for direct colour ("DC"); `length` is its bytes in the file.
    Made by kvr.open; a pack's entries are pictures too.
    """

    _path: str | None = None  # a file its decoding reads (a pack entry's), for OSError

    def __init__(self, data: bytes, info: _library.PictureInfo, subject: str) -> None:
        self._data = data
        self._subject = subject
        self._palette: list[RGB] | None = None
        self._palette_known = False  # the palette comes with the first decode
        self.variant: str = _library.VARIANT_NAMES[info.variant]
        self.width: int = info.width
        self.height: int = info.height
        self.depth: int = info.depth
        self.length: int = info.length

    def __repr__(self) -> str:
        return (f"<{type(self).__name__} {self._subject}: {self.variant} "
                f"{self.width} x {self.height}, depth {self.depth}>")

    @property
    def data(self) -> bytes:
        """The picture's bytes exactly as stored: header, palette and pixels."""
        return self._data

    @property
    def palette(self) -> list[RGB] | None:
        """The 16 or 256 colours of a 4- or 8-bit picture as (red, green, blue), each channel a
        colour word's 5 bits widened to 8 as a viewer shows them; None for direct colour."""
        if not self._palette_known:
            self._decode_array(_library.FORMAT_RGB8)
        return self._palette

    def to_numpy(self) -> np.ndarray:
        """The pixels: an array of height × width × 3 `uint8` (red, green, blue), top row first.
        A 4-bit picture of an odd pixel count has no index for its last pixel, which shows
        palette entry 0, as in a viewer."""
        return self._decode_array(_library.FORMAT_RGB8)

    def indexes(self) -> np.ndarray:
        """The palette index of every pixel of a 4- or 8-bit picture: an array of height × width
        `uint8`, top row first. KvrError for direct colour, which has no palette."""
        return self._decode_array(_library.FORMAT_INDEX8)

    def to_pillow(self) -> Image.Image:
        """The picture as a Pillow image: mode "P" with its exact palette for a 4- or 8-bit
        picture, mode "RGB" for direct colour."""
        from PIL import Image

        if self.depth == 24:
            return Image.fromarray(self.to_numpy(), "RGB")
        image = Image.fromarray(self.indexes(), "P")
        image.putpalette(bytes(channel for rgb in self.palette or [] for channel in rgb), "RGB")
        return image

    def _decode_array(self, pixel_format: int) -> np.ndarray:
        shape = (self.height, self.width) + ((3,) if pixel_format == _library.FORMAT_RGB8 else ())
        out = np.empty(shape, np.uint8)
        palette = _library.Palette()
        check(self._decode(pixel_format, out.ctypes.data, out.nbytes, palette), self._subject,
              self._path)
        self._palette = palette_list(palette)
        self._palette_known = True
        return out

    def _decode(self, pixel_format: int, out: int, out_size: int,
                palette: _library.Palette) -> int:
        """libkvr's decode of the picture into `out`; its result."""
        return _library.lib.kvr_decode(self._data, len(self._data), pixel_format, out, out_size,
                                       None, ctypes.byref(palette))
