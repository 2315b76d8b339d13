// Thumbnails: a picture scaled down to fit a square box by area averaging (every source pixel
// counts by the part of it that a target pixel covers), never scaled up.

// The size of the thumbnail of a width × height picture in a box of `box` pixels.
function thumbnailSize(width, height, box) {
  const scale = Math.min(1, box / width, box / height);
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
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

// RGBA pixels (`rgba`, width × height) scaled into the box: { width, height, rgba }.
function scaleDown(rgba, width, height, box) {
  const size = thumbnailSize(width, height, box);
  if (size.width === width && size.height === height) return { width, height, rgba: rgba.slice() };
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
