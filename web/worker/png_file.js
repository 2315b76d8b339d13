// Pictures as PNG files, written by fast-png's encoder (bundled into the worker as FastPng): a 4-
// or 8-bit picture as an indexed PNG of the same depth with the picture's own palette, index for
// index; direct colour as 8-bit RGB.
function encodePicturePng({ width, height, depth, rgba, indexes, colours }) {
  let png;
  if (indexes) {
    const palette = [];
    for (let at = 0; at < colours.length; at += 3) palette.push([colours[at], colours[at + 1], colours[at + 2]]);
    png = FastPng.encode({ width, height, depth, channels: 1, palette, data: packIndexes(indexes, width, height, depth) });
  } else {
    const rgb = new Uint8Array(width * height * 3);
    for (let pixel = 0; pixel < width * height; pixel++) {
      rgb[3 * pixel] = rgba[4 * pixel];
      rgb[3 * pixel + 1] = rgba[4 * pixel + 1];
      rgb[3 * pixel + 2] = rgba[4 * pixel + 2];
    }
    png = FastPng.encode({ width, height, depth: 8, channels: 3, data: rgb });
  }
  // The encoder answers a view into a larger buffer; the copy is what gets transferred.
  return png.byteLength === png.buffer.byteLength ? png : png.slice();
}

// Palette indexes, a byte each, as PNG rows of `depth` bits an index: at 4 bits two a byte, the
// left one in the high half, each row starting on a byte.
function packIndexes(indexes, width, height, depth) {
  if (depth === 8) return indexes;
  const stride = Math.ceil(width / 2);
  const packed = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) packed[y * stride + (x >> 1)] |= indexes[y * width + x] << (x & 1 ? 0 : 4);
  }
  return packed;
}
