"""KVR in Pillow, registered by `import kvr`: format "KVR", extension ".kvr".

Opening: a 4- or 8-bit picture is mode "P" with its exact palette, a direct-colour one mode "RGB".
A pack is a multi-frame image, a frame an entry (each with its own size and mode); a pack cut
short opens the frames before the cut, with the cut's position in `info["kvr_cut_at"]`.

Saving: a "P" image keeps its indexes exactly, as 4-bit ("pp") when every index it uses is below
16 (and, for an odd pixel count, its last pixel's is 0, since a 4-bit picture stores no index for
it and shows entry 0), else as 8-bit ("PP"); its palette becomes the nearest colour words.
`variant="pp"` makes it 4-bit all the same, swapping palette entries 0 and the last pixel's (with
a warning) where it must; "PP", "long8" and "long4" are taken as asked. Other modes are taken as
RGB (alpha flattened onto black) and written as direct colour ("DC"), every pixel kept, or
encoded as kvr.encode does with `variant=` ("auto" for the smallest variant that loses nothing,
a 4- or 8-bit one to reduce the colours) and `dither=`; so is a "P" image with `variant="DC"`, or
with indexes past 15 for a 4-bit variant. `save_all=True` writes every frame, with those of
`append_images`, as a pack.
"""

from __future__ import annotations

import itertools
import os
import warnings
from typing import IO, Any

import numpy as np
from PIL import Image, ImageFile, ImagePalette, ImageSequence

from . import _library
from ._encode import FOUR_BIT, encode, encode_indexed, write_pack
from ._errors import KvrError
from ._open import probe
from ._open import open as open_kvr
from ._pack import Pack
from ._picture import RGB, Picture

FORMAT = "KVR"


def _accept(prefix: bytes) -> bool:
    """Whether a file that begins with `prefix` (Pillow's first 16 bytes) may be KVR. A pack may
    lead with an offset word or padding before its first picture, so any 16 bytes may begin one
    and _open decides; a shorter file is all in the prefix, which the probe answers."""
    return len(prefix) >= 16 or probe(prefix) is not None


class KvrImageFile(ImageFile.ImageFile):
    """A KVR picture, or a pack as one frame an entry."""

    format = FORMAT
    format_description = "KVR picture or pack"

    def _open(self) -> None:
        # A file is probed by its path first, so that one which is no KVR is not read whole.
        if self.filename and probe(os.fsdecode(self.filename)) is None:
            raise SyntaxError("not a KVR picture or pack")
        try:
            opened = open_kvr(self.fp.read())
        except KvrError as error:
            if error.code == _library.ENOTKVR:  # for Pillow to try its other formats
                raise SyntaxError(str(error)) from None
            raise
        if isinstance(opened, Pack):
            if len(opened) == 0:
                raise KvrError(f"{opened!r}: no picture to show", _library.ENOTKVR)
            if opened.cut_at is not None:
                self.info["kvr_cut_at"] = opened.cut_at
            self._kvr_frames: list[Picture] = list(opened)
        else:
            self._kvr_frames = [opened]
        # Every frame is decoded from the bytes read here. As Pillow does with files of its own
        # formats, it closes a file it opened once a lone picture is loaded, and keeps one of
        # several frames, in _fp (ImageFile.load lets go of fp), until the image is closed.
        self._close_exclusive_fp_after_loading = len(self._kvr_frames) == 1
        self._fp = self.fp
        self._kvr_frame = 0
        self._select(0)

    @property
    def n_frames(self) -> int:
        return len(self._kvr_frames)

    @property
    def is_animated(self) -> bool:
        return len(self._kvr_frames) > 1

    def seek(self, frame: int) -> None:
        if not self._seek_check(frame):
            return
        self._select(frame)

    def tell(self) -> int:
        return self._kvr_frame

    def _select(self, frame: int) -> None:
        picture = self._kvr_frames[frame]
        self._kvr_frame = frame
        self.fp = self._fp
        self.im = None  # the last frame's pixels, of another size or mode perhaps
        self._size = (picture.width, picture.height)
        if picture.depth == 24:
            self.mode = "RGB"
            self.palette = None
        else:
            self.mode = "P"
            flat = bytes(channel for rgb in picture.palette or [] for channel in rgb)
            self.palette = ImagePalette.raw("RGB", flat)
        self.tile = [(FORMAT, (0, 0) + self.size, 0, (picture,))]


class _KvrDecoder(ImageFile.PyDecoder):
    """Hands Pillow a frame's pixels as libkvr decodes them; the picture comes in the tile."""

    _pulls_fd = True

    def decode(self, buffer: bytes) -> tuple[int, int]:
        picture: Picture = self.args[0]
        if self.mode == "P":
            self.set_as_raw(picture.indexes().tobytes(), "P")
        else:
            self.set_as_raw(picture.to_numpy().tobytes(), "RGB")
        return -1, 0


def _palette_of(image: Image.Image, top: int) -> list[RGB]:
    """A "P" image's palette as RGB triples, with black for indexes up to `top` past its end."""
    flat = image.getpalette("RGB") or []
    palette: list[RGB] = [(flat[k], flat[k + 1], flat[k + 2]) for k in range(0, len(flat), 3)]
    return palette + [(0, 0, 0)] * (top + 1 - len(palette))


def _encode_palette_image(image: Image.Image, variant: str) -> bytes | None:
    """A "P" image written with its indexes, or None when a 4-bit variant cannot hold them."""
    indexes = np.asarray(image)
    top = int(indexes.max())
    if variant in FOUR_BIT and top >= 16:
        return None
    palette = _palette_of(image, top)
    last = int(indexes[-1, -1])
    if variant == "pp" and indexes.size % 2 == 1 and last != 0:
        # The last pixel shows entry 0: the two entries change places, and so do their indexes.
        zero = indexes == 0
        indexes = np.where(indexes == last, 0, indexes).astype(np.uint8)
        indexes[zero] = last
        palette[0], palette[last] = palette[last], palette[0]
        warnings.warn(f"pp of an odd pixel count stores no index for its last pixel, which shows "
                      f"entry 0: palette entries 0 and {last} swapped", stacklevel=4)
    return encode_indexed(indexes, palette, variant)


def _encode_frame(image: Image.Image, options: dict[str, Any]) -> bytes:
    variant = options.get("variant")
    dither = bool(options.get("dither", False))
    if image.mode == "P" and variant != "DC":
        encoded = _encode_palette_image(image, variant or "auto")
        if encoded is not None:
            return encoded
    if image.mode not in ("RGB", "RGBA"):
        image = image.convert("RGBA" if "A" in image.getbands() else "RGB")
    return encode(np.asarray(image), variant or "DC", dither)


def _save(image: Image.Image, fp: IO[bytes], filename: str | bytes) -> None:
    fp.write(_encode_frame(image, image.encoderinfo))


def _save_all(image: Image.Image, fp: IO[bytes], filename: str | bytes) -> None:
    options = image.encoderinfo
    pictures = []
    for source in itertools.chain([image], options.get("append_images", [])):
        shown = source.tell()
        pictures += [_encode_frame(frame, options) for frame in ImageSequence.Iterator(source)]
        source.seek(shown)
    fp.write(write_pack(pictures))


# Every file Image.open is given goes to the formats in the order they were registered, and the
# KVR header test takes nearly any file, which _open then probes (55 us a file on the development
# machine). Pillow's five commonest formats, which it loads before its first open anyway, are
# registered first, so that their own files never come to that probe.
Image.preinit()
Image.register_open(FORMAT, KvrImageFile, _accept)
Image.register_decoder(FORMAT, _KvrDecoder)
Image.register_save(FORMAT, _save)
Image.register_save_all(FORMAT, _save_all)
Image.register_extension(FORMAT, ".kvr")
