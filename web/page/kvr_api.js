// The decoding engine: a Web Worker that runs libkvr compiled to WebAssembly. Its source (the
// module and the worker's own files) comes inlined in engine.js, so that the page works from
// disk too, where browsers load neither separate workers nor WebAssembly files.
// Also window.KVR, the script API over it.
'use strict';

const kvrEngine = (() => {
  let worker = null;
  let nextId = 1;
  const pending = new Map();

  function failAll(message) {
    for (const { reject } of pending.values()) reject(new Error(message));
    pending.clear();
  }

  function start() {
    const url = URL.createObjectURL(new Blob([KVR_ENGINE_SOURCE], { type: 'text/javascript' }));
    worker = new Worker(url, { name: 'kvr-engine' });
    worker.onmessage = (event) => {
      const { id, ok, result, error, progress } = event.data;
      const request = pending.get(id);
      if (!request) return;
      if (progress) {
        if (request.onProgress) request.onProgress(progress.done, progress.total);
        return;
      }
      pending.delete(id);
      if (ok) {
        request.resolve(result);
      } else {
        const failure = error.name === 'RangeError' ? new RangeError(error.message) : new Error(error.message);
        request.reject(failure);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      failAll(`the decoding engine stopped: ${event.message || 'it could not start'}`);
    };
  }

  // Sends one request; the answer's promise. `transfer` hands buffers over without a copy; only
  // buffers the engine made for itself are ever put there.
  function request(op, args, { transfer = [], onProgress = null } = {}) {
    if (!worker) start();
    const id = nextId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, onProgress });
      worker.postMessage({ id, op, args }, transfer);
    });
  }

  return { request };
})();

// A copy of the caller's bytes for the engine: only the viewed range, so the caller's array is
// never detached, transferred or changed.
function kvrOwnCopy(bytes) {
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes.slice(0));
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength).slice();
  throw new TypeError('KVR: bytes must be a Uint8Array (or another view of bytes, or an ArrayBuffer)');
}

window.KVR = Object.freeze({
  // What the bytes hold: { kind: "picture" | "pack" | "unknown", entries: [{ name, position,
  // length, variant, width, height, depth }], message } (message: null, or what is wrong, in words).
  async open(bytes, name = 'picture.kvr') {
    const copy = kvrOwnCopy(bytes);
    return kvrEngine.request('open', { bytes: copy, name: String(name) }, { transfer: [copy.buffer] });
  },

  // The pixels of entry `index` (0 for a picture) as an ImageData, top row first, alpha 255.
  async decode(bytes, index = 0) {
    const copy = kvrOwnCopy(bytes);
    if (!Number.isInteger(index) || index < 0) throw new RangeError('KVR.decode: index must be a whole number from 0');
    const picture = await kvrEngine.request('decode', { bytes: copy, index }, { transfer: [copy.buffer] });
    return new ImageData(picture.rgba, picture.width, picture.height);
  },

  // What the engine holds between calls (all 0 unless the page has files open): blocks of its
  // module's memory not given back, packs open in it, and the files the page keeps.
  async stats() {
    return kvrEngine.request('stats', {});
  },
});
