// A Windows bitmap as Meran hands it over (an info block: header and 256 palette slots; a pixel
// block: rows bottom-up, each padded to 4 bytes) turned into rows the page draws, top row first:
//   { width, height, depth, rgba, indexes, colours }
// rgba: 4 bytes a pixel, alpha 255. For 4- and 8-bit pictures also indexes (a byte a pixel: its
// palette index) and colours (red, green, blue of each of the 2^depth palette entries); for
// direct colour both are null.
function bitmapPixels(info, bits) {
  const view = new DataView(info.buffer, info.byteOffset, info.byteLength);
  const width = view.getInt32(RECORD_LAYOUT['BitmapInfoHeader.biWidth'], true);
  const height = view.getInt32(RECORD_LAYOUT['BitmapInfoHeader.biHeight'], true);
  const depth = view.getUint16(RECORD_LAYOUT['BitmapInfoHeader.biBitCount'], true);
  const palette = RECORD_LAYOUT['BitmapInfoHeader.size'];
  const slot = RECORD_LAYOUT['RgbQuad.size'];
  const stride = Math.floor((depth * width + 31) / 32) * 4;
  if (width <= 0 || height <= 0 || bits.length < stride * height) throw new Error('a bitmap that does not hold its rows');
  const indexed = depth !== 24;
  const colours = indexed ? new Uint8Array(3 << depth) : null;
  for (let index = 0; indexed && index < 1 << depth; index++) {
    const at = palette + slot * index;
    colours.set([info[at + 2], info[at + 1], info[at]], 3 * index);
  }
  const rgba = new Uint8ClampedArray(width * height * 4);
  const indexes = indexed ? new Uint8Array(width * height) : null;
  let out = 0;
  for (let y = 0; y < height; y++) {
    const row = (height - 1 - y) * stride;  // bottom-up: the first row stored is the last shown
    for (let x = 0; x < width; x++, out++) {
      if (indexed) {
        const byte = depth === 8 ? bits[row + x] : bits[row + (x >> 1)];
        const index = depth === 8 ? byte : (x & 1 ? byte & 0x0f : byte >> 4);  // left pixel high
        indexes[out] = index;
        rgba[4 * out] = colours[3 * index];
        rgba[4 * out + 1] = colours[3 * index + 1];
        rgba[4 * out + 2] = colours[3 * index + 2];
      } else {
        rgba[4 * out] = bits[row + 3 * x + 2];
        rgba[4 * out + 1] = bits[row + 3 * x + 1];
        rgba[4 * out + 2] = bits[row + 3 * x];
      }
      rgba[4 * out + 3] = 255;
    }
  }
  return { width, height, depth, rgba, indexes, colours };
}
