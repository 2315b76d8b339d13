// A Windows bitmap as Meran hands it over (an info block: header and 256 palette slots; a pixel
// block: rows bottom-up, each padded to 4 bytes) turned into RGBA rows, top row first, alpha 255.
function bitmapToRgba(info, bits) {
  const view = new DataView(info.buffer, info.byteOffset, info.byteLength);
  const width = view.getInt32(RECORD_LAYOUT['BitmapInfoHeader.biWidth'], true);
  const height = view.getInt32(RECORD_LAYOUT['BitmapInfoHeader.biHeight'], true);
  const depth = view.getUint16(RECORD_LAYOUT['BitmapInfoHeader.biBitCount'], true);
  const palette = RECORD_LAYOUT['BitmapInfoHeader.size'];
  const slot = RECORD_LAYOUT['RgbQuad.size'];
  const stride = Math.floor((depth * width + 31) / 32) * 4;
  if (width <= 0 || height <= 0 || bits.length < stride * height) throw new Error('a bitmap that does not hold its rows');
  const rgba = new Uint8ClampedArray(width * height * 4);
  let out = 0;
  for (let y = 0; y < height; y++) {
    const row = (height - 1 - y) * stride;  // bottom-up: the first row stored is the last shown
    for (let x = 0; x < width; x++, out += 4) {
      if (depth === 24) {
        rgba[out] = bits[row + 3 * x + 2];
        rgba[out + 1] = bits[row + 3 * x + 1];
        rgba[out + 2] = bits[row + 3 * x];
      } else {
        const byte = depth === 8 ? bits[row + x] : bits[row + (x >> 1)];
        const index = depth === 8 ? byte : (x & 1 ? byte & 0x0f : byte >> 4);  // left pixel high
        const at = palette + slot * index;
        rgba[out] = info[at + 2];
        rgba[out + 1] = info[at + 1];
        rgba[out + 2] = info[at];
      }
      rgba[out + 3] = 255;
    }
  }
  return { width, height, rgba };
}
