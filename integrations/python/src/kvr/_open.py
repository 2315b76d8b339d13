"""kvr.probe and kvr.open: what a file or a run of bytes holds, as a viewer takes it."""

from __future__ import annotations

import builtins
import ctypes
import os
from typing import Union

from . import _library
from ._errors import KvrError, check, checked_path
from ._pack import Pack
from ._picture import Picture

# A path (text or os.PathLike) names a file; anything else is the bytes themselves (bytes,
# bytearray, memoryview or any other buffer).
Bytes = Union[bytes, bytearray, memoryview]
Source = Union[str, "os.PathLike[str]", Bytes]


def as_bytes(source: Bytes) -> bytes:
    """The bytes of a buffer, without a copy when they are bytes already."""
    return source if isinstance(source, bytes) else memoryview(source).tobytes()


def _probe(source: Source) -> tuple[_library.ProbeResult, str | None, bytes | None, str]:
    """libkvr's probe of `source`; the file's path or the bytes, and how messages name it."""
    result = _library.ProbeResult()
    if isinstance(source, (str, os.PathLike)):
        path = checked_path(source)
        check(_library.lib.kvr_probe_file(os.fsencode(path), ctypes.byref(result)), path, path)
        return result, path, None, path
    data = as_bytes(source)
    subject = f"{len(data)} bytes"
    check(_library.lib.kvr_probe(data, len(data), ctypes.byref(result)), subject)
    return result, None, data, subject


def probe(source: Source) -> str | None:
    """"picture", "pack" or None: what the file at a path, or the bytes given, hold, as a viewer
    takes them, without decoding anything. A picture cut short is still "picture" (kvr.open
    refuses it). OSError for a file that cannot be read."""
    kind = _probe(source)[0].kind
    return {_library.KIND_PICTURE: "picture", _library.KIND_PACK: "pack"}.get(kind)


def open(source: Source) -> Picture | Pack:  # noqa: A001 (kvr.open, as the package's API names it)
    """The picture or the pack in the file at a path, or in the bytes given.

    A picture followed by bytes that hold no further picture is a picture, as in a viewer. A
    pack's entries are decoded as they are asked for; one opened from a file keeps it open until
    the pack is closed. KvrError for bytes that are neither, or a picture cut short; OSError for
    a file that cannot be read.
    """
    result, path, data, subject = _probe(source)
    if result.kind == _library.KIND_NEITHER:
        raise KvrError(f"{subject}: not a KVR picture or pack", _library.ENOTKVR)
    if result.kind == _library.KIND_PICTURE:
        if result.missing:
            raise KvrError(f"{subject}: {_library.strerror(_library.ETRUNCATED)} "
                           f"({result.missing} bytes of {result.picture.length} missing)",
                           _library.ETRUNCATED)
        length = result.picture.length
        if path is not None:
            with builtins.open(path, "rb") as file:
                data = file.read(length)
        assert data is not None
        return Picture(data[:length], result.picture, subject)
    handle = ctypes.c_void_p()
    if path is not None:
        check(_library.lib.kvr_pack_open_file(os.fsencode(path), ctypes.byref(handle)), path, path)
    else:
        check(_library.lib.kvr_pack_open(data, len(data), ctypes.byref(handle)), subject)
    return Pack(handle, data, subject, path)

