"""KVR pictures and packs in Python, through libkvr, and the KVR format in Pillow.

    import kvr
    picture = kvr.open("title.kvr")          # a Picture, or a Pack of entries
    pixels = picture.to_numpy()              # height × width × 3 uint8
    data = kvr.encode(pixels, variant="pp")  # the bytes of a KVR picture

Importing kvr registers the "KVR" format with Pillow when Pillow is installed, so that
`Image.open("title.kvr")` opens pictures and packs and `image.save("title.kvr")` writes them (see
kvr.pillow_plugin).
"""

from ._encode import encode, encode_indexed, write_pack
from ._errors import KvrError
from ._library import version as libkvr_version
from ._open import open, probe
from ._pack import Entry, Pack
from ._picture import Picture

try:
    import PIL.Image  # noqa: F401 (Pillow is optional)
except ImportError:
    pass
else:
    from . import pillow_plugin  # noqa: F401 (registers the format)

__version__ = "1.0.0"
__all__ = ["Entry", "KvrError", "Pack", "Picture", "encode", "encode_indexed", "libkvr_version",
           "open", "probe", "write_pack"]
