// What the page shows, read back for the tests: a canvas's pixels, the viewer's picture and
// facts, a thumbnail as it should be drawn, and a PNG held to the picture it was written from.
import assert from 'node:assert/strict';

import { decodePng } from './png.mjs';

// The box thumbnails are drawn in, in the middle of a canvas of that size.
export const THUMBNAIL_BOX = 96;

// The pixels of a canvas in the page, as a Buffer of RGBA. Read through the canvas's PNG, since
// reading a canvas back directly more than once draws a warning from Chromium.
export async function canvasPixels(page, selector) {
  const url = await page.$eval(selector, (canvas) => canvas.toDataURL('image/png'));
  return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')).rgba;
}

// Waits until the viewer shows the entry named `name`; its canvas's size and the info panel's
// facts ({ Name: ..., ... }).
export async function viewerShows(page, name) {
  await page.waitForFunction((want) => {
    const dialog = document.getElementById('viewer');
    return dialog.open && dialog.dataset.state === 'shown' && document.getElementById('viewer-title').textContent.startsWith(want);
  }, { timeout: 10000 }, name);
  return page.evaluate(() => ({
    width: document.getElementById('view').width,
    height: document.getElementById('view').height,
    info: Object.fromEntries([...document.querySelectorAll('#info dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent])),
  }));
}

// The info panel's facts for entry `index` of a fixture.
export function infoOf(found, index) {
  const entry = found.entries[index];
  return {
    Name: entry.name,
    File: found.file,
    Variant: entry.variant,
    Size: `${entry.width} × ${entry.height}`,
    Depth: `${entry.depth} bits`,
    Position: entry.position.toLocaleString('en'),
    Length: `${entry.length.toLocaleString('en')} bytes`,
  };
}

// Where a thumbnail canvas is drawn on: [left, top, width, height] of its opaque pixels.
export function opaqueBox(canvas) {
  let left = THUMBNAIL_BOX, top = THUMBNAIL_BOX, right = 0, bottom = 0;
  for (let y = 0; y < THUMBNAIL_BOX; y++) {
    for (let x = 0; x < THUMBNAIL_BOX; x++) {
      if (canvas[(y * THUMBNAIL_BOX + x) * 4 + 3] === 0) continue;
      [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x + 1), Math.max(bottom, y + 1)];
    }
  }
  return [left, top, right - left, bottom - top];
}

// The thumbnail canvas of a picture no larger than the box, as RGBA: the picture's pixels
// enlarged by the largest whole factor that fits, in the middle, transparent around. Null for a
// larger picture, which is scaled down.
export function thumbnailOf(entry, rgba) {
  const factor = Math.floor(THUMBNAIL_BOX / Math.max(entry.width, entry.height));
  if (factor < 1) return null;
  const canvas = Buffer.alloc(THUMBNAIL_BOX * THUMBNAIL_BOX * 4);
  const left = (THUMBNAIL_BOX - entry.width * factor) >> 1;
  const top = (THUMBNAIL_BOX - entry.height * factor) >> 1;
  for (let y = 0; y < entry.height * factor; y++) {
    for (let x = 0; x < entry.width * factor; x++) {
      const from = (Math.floor(y / factor) * entry.width + Math.floor(x / factor)) * 4;
      rgba.copy(canvas, ((top + y) * THUMBNAIL_BOX + left + x) * 4, from, from + 4);
    }
  }
  return canvas;
}

// A PNG the page wrote of a picture: its pixels, and for a 4- or 8-bit picture an indexed PNG of
// that depth whose palette is the picture's (when the fixture records it), else 8-bit RGB.
export function sameIndexedPicture(png, entry, rgba, label) {
  assert.deepEqual([png.width, png.height], [entry.width, entry.height], `${label}: size`);
  assert.ok(png.rgba.equals(rgba), `${label}: the pixels differ`);
  if (entry.depth === 24) {
    assert.deepEqual([png.colourType, png.depth], [2, 8], `${label}: RGB`);
    return;
  }
  assert.deepEqual([png.colourType, png.depth], [3, entry.depth], `${label}: indexed, ${entry.depth} bits an index`);
  if (entry.palette) assert.deepEqual(png.palette, entry.palette.map(([r, g, b]) => [r, g, b]), `${label}: the picture's palette`);
}
