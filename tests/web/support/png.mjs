// Reads the PNGs the page and the browser write (8-bit RGB or RGBA, or indexed with 4 or 8 bits
// an index; not interlaced) into RGBA rows: the tests' own reader, so that a PNG is checked by
// something other than the encoder that made it. An indexed PNG also gives its palette and the
// index of every pixel.
import { inflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
// Colour types: channels a pixel.
const CHANNELS = { 2: 3, 3: 1, 6: 4 };

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// { width, height, colourType, depth, rgba, palette ([r, g, b] each; indexed only), indexes
// (one a pixel; indexed only) }
export function decodePng(bytes) {
  const png = Buffer.from(bytes);
  if (!png.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG');
  let width = 0, height = 0, colourType = 0, depth = 0;
  let palette = null;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colourType = body[9];
      const takes = CHANNELS[colourType] && (depth === 8 || (colourType === 3 && depth === 4));
      if (!takes || body[12] !== 0) {
        throw new Error(`a PNG this reader does not take: depth ${depth}, colour type ${colourType}, interlace ${body[12]}`);
      }
    } else if (type === 'PLTE') {
      palette = [];
      for (let i = 0; i + 3 <= body.length; i += 3) palette.push([body[i], body[i + 1], body[i + 2]]);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = CHANNELS[colourType];
  const stride = Math.ceil((width * channels * depth) / 8);
  const step = Math.max(1, (channels * depth) / 8);  // bytes from a pixel to the one on its left
  const raw = inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= step ? rows[y * stride + x - step] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= step ? rows[(y - 1) * stride + x - step] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      if (predictor === undefined) throw new Error(`PNG filter ${filter}`);
      rows[y * stride + x] = (value + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 255);
  if (colourType !== 3) {
    for (let i = 0; i < width * height; i++) rows.copy(rgba, i * 4, i * channels, i * channels + channels);
    return { width, height, colourType, depth, rgba };
  }
  if (!palette) throw new Error('an indexed PNG without a palette');
  const indexes = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const byte = depth === 8 ? rows[y * stride + x] : rows[y * stride + (x >> 1)];
      const index = depth === 8 ? byte : (x & 1 ? byte & 0x0f : byte >> 4);
      if (index >= palette.length) throw new Error(`pixel (${x}, ${y}): index ${index} past the palette of ${palette.length}`);
      indexes[y * width + x] = index;
      Buffer.from(palette[index]).copy(rgba, (y * width + x) * 4);
    }
  }
  return { width, height, colourType, depth, rgba, palette, indexes };
}
