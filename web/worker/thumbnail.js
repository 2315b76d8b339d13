// Thumbnails: a picture fitted into a square box. One larger than the box is scaled down by area
// averaging (every source pixel counts by the part of it that a target pixel covers); a smaller
// one is enlarged by the largest whole factor that fits, every pixel a square block, so that
// small pixel art fills its cell crisply.

// The largest whole factor by which a width × height picture fits the box, or 0 when it is
// larger than the box.
function wholeFactor(width, height, box) {
  return Math.floor(Math.min(box / width, box / height));
}

// The size of the thumbnail of a width × height picture in a box of `box` pixels.
function thumbnailSize(width, height, box) {
  const factor = wholeFactor(width, height, box);
  if (factor >= 1) return { width: width * factor, height: height * factor };
  const scale = Math.min(box / width, box / height);
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}

// RGBA pixels enlarged `factor` times each way: { width, height, rgba }.
function enlarge(rgba, width, height, factor) {
  const out = new Uint8ClampedArray(width * height * factor * factor * 4);
  const source = new Uint32Array(rgba.buffer, rgba.byteOffset, width * height);
  const target = new Uint32Array(out.buffer);
  const wide = width * factor;
  for (let y = 0; y < height * factor; y++) {
    const from = Math.floor(y / factor) * width;
    for (let x = 0; x < wide; x++) target[y * wide + x] = source[from + Math.floor(x / factor)];
  }
  return { width: wide, height: height * factor, rgba: out };
}

// The thumbnail of RGBA pixels (`rgba`, width × height) in the box: { width, height, rgba }.
function thumbnail(rgba, width, height, box) {
  const factor = wholeFactor(width, height, box);
  return factor >= 1 ? enlarge(rgba, width, height, factor) : scaleDown(rgba, width, height, box);
}

// For each of `to` target pixels along one axis, the source pixels it covers and how much of
// each: [first source index, weights...], the weights summing to 1.
function coverage(from, to) {
  const step = from / to;
  const spans = [];
  for (let t = 0; t < to; t++) {
    const start = t * step;
    const end = start + step;
    const first = Math.floor(start);
    const weights = [];
    for (let s = first; s < end && s < from; s++) {
      weights.push((Math.min(end, s + 1) - Math.max(start, s)) / step);
    }
    spans.push({ first, weights });
  }
  return spans;
}

// RGBA pixels (`rgba`, width × height, larger than the box) scaled into the box:
// { width, height, rgba }.
function scaleDown(rgba, width, height, box) {
  const size = thumbnailSize(width, height, box);
  const columns = coverage(width, size.width);
  const rows = coverage(height, size.height);
  // Across first, into one row of sums per source row; then down.
  const across = new Float64Array(size.width * 4 * height);
  for (let y = 0; y < height; y++) {
    for (let t = 0; t < size.width; t++) {
      const { first, weights } = columns[t];
      for (let c = 0; c < 4; c++) {
        let sum = 0;
        for (let k = 0; k < weights.length; k++) sum += weights[k] * rgba[(y * width + first + k) * 4 + c];
        across[(y * size.width + t) * 4 + c] = sum;
      }
    }
  }
  const out = new Uint8ClampedArray(size.width * size.height * 4);
  for (let t = 0; t < size.height; t++) {
    const { first, weights } = rows[t];
    for (let x = 0; x < size.width * 4; x++) {
      let sum = 0;
      for (let k = 0; k < weights.length; k++) sum += weights[k] * across[(first + k) * size.width * 4 + x];
      out[t * size.width * 4 + x] = Math.round(sum);
    }
  }
  return { width: size.width, height: size.height, rgba: out };
}
