// Thumbnail scaling (web/worker/thumbnail.js), run in Node: area averaging that counts every
// source pixel by the part of it a target pixel covers for pictures larger than the box, and
// enlargement by the largest whole factor that fits for the others.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import vm from 'node:vm';

const context = vm.createContext({ Uint8ClampedArray, Uint32Array, Float64Array, Math });
vm.runInContext(readFileSync(new URL('../../web/worker/thumbnail.js', import.meta.url), 'utf8'), context);
const { scaleDown, thumbnail, thumbnailSize } = context;

// An RGBA picture from rows of grey levels.
function grey(rows) {
  const height = rows.length, width = rows[0].length;
  const rgba = new Uint8ClampedArray(width * height * 4);
  rows.flat().forEach((level, i) => rgba.set([level, level, level, 255], i * 4));
  return { width, height, rgba };
}

const levels = ({ width, height, rgba }) =>
  Array.from({ length: height }, (_, y) => Array.from({ length: width }, (_, x) => rgba[(y * width + x) * 4]));

describe('thumbnails', () => {
  it('fit the box with the picture\'s proportions, small pictures enlarged by whole factors', () => {
    const cases = [
      // width, height, box, want
      [160, 120, 96, [96, 72]],
      [120, 160, 96, [72, 96]],
      [2048, 1, 96, [96, 1]],   // never less than a pixel
      [96, 96, 96, [96, 96]],
      [16, 16, 96, [96, 96]],   // six times: the cell filled
      [33, 20, 96, [66, 40]],   // twice: three times would not fit
      [50, 40, 96, [50, 40]],   // 1.92 times would fit, but only once is whole
      [3, 3, 96, [96, 96]],
      [1, 1, 96, [96, 96]],
    ];
    for (const [width, height, box, want] of cases) {
      const size = thumbnailSize(width, height, box);
      assert.deepEqual([size.width, size.height], want, `${width} × ${height} in ${box}`);
    }
  });

  it('average whole blocks when the scale divides the size', () => {
    const picture = grey([
      [0, 40, 100, 100],
      [80, 120, 100, 100],
    ]);
    const thumb = scaleDown(picture.rgba, picture.width, picture.height, 2);
    assert.deepEqual(levels(thumb), [[60, 100]]);
    assert.ok(thumb.rgba.every((v, i) => i % 4 !== 3 || v === 255), 'alpha stays 255');
  });

  it('count a source pixel that two target pixels share by the part each covers', () => {
    // Three pixels into two: each target covers one whole pixel and half of the middle one.
    const thumb = scaleDown(grey([[0, 90, 180]]).rgba, 3, 1, 2);
    assert.deepEqual(levels(thumb), [[30, 150]]);  // (0 + 90/2) / 1.5, (90/2 + 180) / 1.5
  });

  it('enlarge a small picture into square blocks of its pixels, and copy one that fits once', () => {
    const picture = grey([[1, 2, 3], [4, 5, 6]]);
    assert.deepEqual(levels(thumbnail(picture.rgba, 3, 2, 7)), [
      [1, 1, 2, 2, 3, 3],
      [1, 1, 2, 2, 3, 3],
      [4, 4, 5, 5, 6, 6],
      [4, 4, 5, 5, 6, 6],
    ]);
    const once = thumbnail(picture.rgba, 3, 2, 5);
    assert.deepEqual(levels(once), [[1, 2, 3], [4, 5, 6]]);
    assert.notEqual(once.rgba, picture.rgba);
    assert.deepEqual(levels(thumbnail(grey([[0, 90, 180]]).rgba, 3, 1, 2)), [[30, 150]], 'larger than the box: scaled down');
  });
});
