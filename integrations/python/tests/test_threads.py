"""libkvr keeps no global state and ctypes lets go of the GIL around its calls: pictures decode on
several threads at once, from one pack shared between them or each from its own, to the same
pixels as on one."""

from __future__ import annotations

from concurrent.futures import ThreadPoolExecutor

import numpy as np
from conftest import fixture_named
from PIL import Image, ImageSequence

import kvr

THREADS = 8


def decode_all(pack: kvr.Pack) -> list[np.ndarray]:
    return [entry.indexes() if entry.depth != 24 else entry.to_numpy() for entry in pack]


def test_threads_decode_a_shared_pack_as_one_does() -> None:
    path = fixture_named("thousand.kvr").path
    with kvr.open(path) as from_file, kvr.open(path.read_bytes()) as from_memory:
        want = decode_all(from_file)
        with ThreadPoolExecutor(THREADS) as pool:
            runs = [pool.submit(decode_all, pack) for pack in [from_file, from_memory] * THREADS]
            for run in runs:
                have = run.result()
                assert len(have) == len(want)
                assert all(np.array_equal(h, w) for h, w in zip(have, want))


def test_threads_open_and_decode_with_pillow_as_one_does() -> None:
    path = fixture_named("mixed.kvr").path

    def frames() -> list[bytes]:
        with Image.open(path) as image:
            return [frame.convert("RGB").tobytes() for frame in ImageSequence.Iterator(image)]

    want = frames()
    with ThreadPoolExecutor(THREADS) as pool:
        assert all(run.result() == want for run in [pool.submit(frames) for _ in range(THREADS)])
