// What the page knows of the KVR format beside what the plug-ins tell it, all of it here: the
// five header variants (the plug-ins report depth, not variant), the length a header gives, where
// a palette's colour words lie, and where the walk of a pack looks for the picture after one.

// How many bytes Meran's header test reads at a picture's position.
const HEADER_PROBE = 16;

// Each variant: its leading bytes, header length, where width and height lie in the header
// (big-endian 16-bit words), palette entries (16-bit colour words) and bits a pixel.
const KVR_VARIANTS = Object.freeze([
  { name: 'PP', signature: [0x50, 0x50], header: 6, sides: 2, palette: 256, bits: 8 },
  { name: 'DC', signature: [0x44, 0x43], header: 6, sides: 2, palette: 0, bits: 16 },
  { name: 'pp', signature: [0x70, 0x70], header: 6, sides: 2, palette: 16, bits: 4 },
  { name: 'long8', signature: [0x00, 0x01, 0x01, 0x00], header: 16, sides: 4, palette: 256, bits: 8 },
  { name: 'long4', signature: [0x00, 0x00, 0x00, 0x10], header: 16, sides: 4, palette: 16, bits: 4 },
]);

// The variant whose leading bytes begin at `position`, or null.
function kvrVariantAt(bytes, position) {
  return KVR_VARIANTS.find(({ signature }) => signature.every((byte, i) => bytes[position + i] === byte)) || null;
}

// The total length (header, palette, pixels) that the header at `position` gives, or null when
// no variant's header begins there or the file ends inside it. An odd pixel count at 4 bits drops
// its last half byte.
function kvrPictureLength(bytes, position) {
  const variant = kvrVariantAt(bytes, position);
  if (!variant || position + variant.header > bytes.length) return null;
  const side = (at) => (bytes[position + at] << 8) | bytes[position + at + 1];
  const pixels = side(variant.sides) * side(variant.sides + 2);
  return variant.header + 2 * variant.palette + Math.floor((pixels * variant.bits) / 8);
}

// The palette's colour words of the 4- or 8-bit picture at `position`, in index order (they
// follow the header); an empty array for direct colour.
function kvrPaletteWords(bytes, position) {
  const variant = kvrVariantAt(bytes, position);
  const words = [];
  if (!variant) return words;
  const at = position + variant.header;
  for (let index = 0; index < variant.palette; index++) words.push((bytes[at + 2 * index] << 8) | bytes[at + 2 * index + 1]);
  return words;
}

// Where the walk of a pack looks for the picture after byte `end`: there and 4, 8 and 12 bytes
// on, then, when `end` is off the 4-byte grid, the next four multiples of 4.
function kvrNextPictureCandidates(end) {
  const candidates = [end, end + 4, end + 8, end + 12];
  if (end % 4 !== 0) {
    const aligned = end - (end % 4) + 4;
    candidates.push(aligned, aligned + 4, aligned + 8, aligned + 12);
  }
  return candidates;
}
