"""The package's one error, and the mapping of libkvr's results onto it."""

from __future__ import annotations

import errno
import os
import stat

from . import _library


class KvrError(ValueError):
    """Bytes, pixels or arguments that KVR cannot take: a file that is no KVR picture or pack, a
    picture cut short, a size outside 1 to 2048, an array of the wrong shape or type.

    The message is libkvr's, after what it concerns; `code` is libkvr's kvr_error number, or None
    for a check made in Python before libkvr was called.
    """

    def __init__(self, message: str, code: int | None = None) -> None:
        super().__init__(message)
        self.code = code


def check(code: int, subject: str, path: str | None = None) -> None:
    """Raises for a result of libkvr other than KVR_OK: OSError for a file that cannot be read
    (`path` given), else KvrError, with "subject: libkvr's message"."""
    if code == _library.OK:
        return
    message = f"{subject}: {_library.strerror(code)}"
    if path is not None and code in (_library.EIO, _library.ENOTFILE):
        raise OSError(errno.EIO if code == _library.EIO else errno.EINVAL, message, path)
    raise KvrError(message, code)


def checked_path(path: str | os.PathLike[str]) -> str:
    """`path` as text, once it names a regular file that can be opened for reading; else the
    usual OSError (FileNotFoundError, PermissionError, IsADirectoryError, ...). A pipe is opened
    without waiting for a writer, and refused."""
    text = os.fspath(path)
    descriptor = os.open(text, os.O_RDONLY | os.O_NONBLOCK)
    try:
        mode = os.fstat(descriptor).st_mode
    finally:
        os.close(descriptor)
    if stat.S_ISDIR(mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), text)
    if not stat.S_ISREG(mode):
        raise OSError(errno.EINVAL, "not a regular file", text)
    return text
