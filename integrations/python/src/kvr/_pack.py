"""Packs: KVR pictures back to back with no directory, walked by libkvr as a viewer walks them."""

from __future__ import annotations

import ctypes
import weakref
from collections.abc import Sequence
from typing import overload

from . import _library
from ._errors import KvrError, check
from ._picture import Picture


class Pack(Sequence["Entry"]):
    """The entries of a KVR pack, in order: `len(pack)`, `pack[i]`, iteration.

    `cut_at` is the position where the picture that the pack ends inside begins (the entries
    stop before it, as in a viewer), or None for a pack that is whole. A pack opened from a file
    reads it as its entries are decoded, and holds it open until `close()` (or the end of a
    `with` block, or until the pack is no longer referenced).
    """

    def __init__(self, handle: ctypes.c_void_p, source: bytes | None, subject: str,
                 path: str | None) -> None:
        self._handle = handle
        self._source = source  # the bytes libkvr reads, kept alive and unchanged while open
        self._subject = subject
        self._path = path  # the file libkvr reads, for a pack opened from one
        self._count: int = _library.lib.kvr_pack_count(handle)
        cut = _library.Cut()
        _library.lib.kvr_pack_cut(handle, ctypes.byref(cut))
        self.cut_at: int | None = cut.position if cut.found else None
        self._close = weakref.finalize(self, _library.lib.kvr_pack_close, handle)

    def __repr__(self) -> str:
        cut = f", cut at {self.cut_at}" if self.cut_at is not None else ""
        return f"<Pack {self._subject}: {self._count} entries{cut}>"

    def __len__(self) -> int:
        return self._count

    @overload
    def __getitem__(self, index: int) -> Entry: ...

    @overload
    def __getitem__(self, index: slice) -> list[Entry]: ...

    def __getitem__(self, index: int | slice) -> Entry | list[Entry]:
        if isinstance(index, slice):
            return [self[k] for k in range(*index.indices(self._count))]
        if not -self._count <= index < self._count:
            raise IndexError(f"{self._subject}: no entry {index} in a pack of {self._count}")
        index %= self._count
        record = _library.Entry()
        check(_library.lib.kvr_pack_entry(self._open_handle(), index, ctypes.byref(record)),
              self._subject)
        return Entry(self, index, record)

    def close(self) -> None:
        """Releases the pack (and its file); its entries can no longer be read."""
        self._close()

    def __enter__(self) -> Pack:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def _open_handle(self) -> ctypes.c_void_p:
        """libkvr's pack, while open."""
        if not self._close.alive:
            raise KvrError(f"{self._subject}: the pack is closed")
        return self._handle


class Entry(Picture):
    """One entry of a pack: a picture (see Picture) with its `name` ("000.KVR", "001.KVR", ...)
    and its `position` in the pack; its pixels are decoded from the pack."""

    def __init__(self, pack: Pack, index: int, record: _library.Entry) -> None:
        self.name: str = record.name.decode()
        super().__init__(b"", record.picture, f"{pack._subject}: {self.name}")
        self._pack = pack
        self._path = pack._path
        self._index = index
        self.position: int = record.position

    @property
    def data(self) -> bytes:
        """The entry's bytes exactly as stored in the pack."""
        out = ctypes.create_string_buffer(self.length)
        check(_library.lib.kvr_pack_read(self._pack._open_handle(), self._index, out, self.length),
              self._subject, self._path)
        return out.raw

    def _decode(self, pixel_format: int, out: int, out_size: int,
                palette: _library.Palette) -> int:
        return _library.lib.kvr_pack_decode(self._pack._open_handle(), self._index, pixel_format,
                                            out, out_size, ctypes.byref(palette))
