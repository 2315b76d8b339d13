// The user's road through the page in Chromium: files chosen with the file input, the grid of a
// pack, the viewer with its keys, zoom and info, both downloads, the messages of a truncated
// pack and of a file that is no KVR, a picture that opens at once, and a screenshot of the grid.
// Over http from 127.0.0.1 and from disk.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { unzipSync } from 'fflate';

import { catchDownloads } from './support/downloads.mjs';
import { expectedPixels, fixture, FIXTURES } from './support/fixtures.mjs';
import { MODES, PageSession, chooseFiles, waitForSection } from './support/page_session.mjs';
import { decodePng } from './support/png.mjs';

const ARTIFACTS = join(FIXTURES, '..');

// The pixels of a canvas in the page, as a Buffer of RGBA. Read through the canvas's PNG, since
// reading a canvas back directly more than once draws a warning from Chromium.
async function canvasPixels(page, selector) {
  const url = await page.$eval(selector, (canvas) => canvas.toDataURL('image/png'));
  return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')).rgba;
}

async function viewerShows(page, name) {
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

function infoOf(found, index) {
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

function sameImage(image, want, label) {
  assert.ok(image.rgba.equals(want), `${label}: the pixels differ`);
}

for (const mode of MODES) {
  describe(`the page (${mode})`, () => {
    let session;
    let page;
    let downloads;
    const mixed = fixture('mixed.kvr');
    before(async () => {
      session = await PageSession.start();
      page = await session.open(mode);
      downloads = await catchDownloads(page);
    });
    after(async () => {
      await session.close();
    });

    it('shows a pack as a grid of captioned figures with thumbnails scaled down only', async () => {
      await chooseFiles(page, [mixed.path]);
      await waitForSection(page, 'mixed.kvr');
      const captions = await page.$$eval('section.file .grid figure', (figures) =>
        figures.map((figure) => [figure.querySelector('figcaption').textContent, figure.querySelectorAll('canvas').length]));
      assert.deepEqual(captions, mixed.entries.map((entry) => [entry.name, 1]));
      await page.waitForFunction(() => [...document.querySelectorAll('.grid figure')].every((f) => f.dataset.thumb === 'drawn'));
      const sizes = await page.$$eval('.grid canvas', (canvases) => canvases.map((c) => [c.width, c.height]));
      // 160 × 120 into the 96-pixel box; everything smaller at its own size.
      assert.deepEqual(sizes, mixed.entries.map((e) => (e.width > 96 ? [96, Math.round(e.height * 96 / e.width)] : [e.width, e.height])));
      const first = await canvasPixels(page, '.grid figure:first-child canvas');
      assert.ok(first.equals(expectedPixels(mixed, 0)), 'an unscaled thumbnail holds the picture\'s pixels');
      const shot = decodePng(await page.screenshot({ type: 'png' }));
      mkdirSync(ARTIFACTS, { recursive: true });
      writeFileSync(join(ARTIFACTS, `grid-${mode}.png`), await page.screenshot({ type: 'png' }));
      const colours = new Set();
      for (let i = 0; i < shot.rgba.length; i += 4) colours.add(shot.rgba.readUInt32BE(i));
      assert.ok(colours.size > 500, `a screenshot of the grid shows the thumbnails (${colours.size} colours)`);
    });

    it('opens a thumbnail in the viewer at the picture\'s size, steps with the arrow keys and closes with Esc', async () => {
      await page.click('.grid figure:nth-child(6) button');
      let shown = await viewerShows(page, '005.KVR');
      assert.deepEqual([shown.width, shown.height], [17, 9]);
      assert.deepEqual(shown.info, infoOf(mixed, 5));
      assert.ok((await canvasPixels(page, '#view')).equals(expectedPixels(mixed, 5)), '#view holds the picture');

      await page.keyboard.press('ArrowRight');
      shown = await viewerShows(page, '006.KVR');
      assert.deepEqual([shown.width, shown.height, shown.info], [40, 30, infoOf(mixed, 6)]);
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowLeft');
      shown = await viewerShows(page, '004.KVR');
      assert.deepEqual([shown.width, shown.height, shown.info], [9, 2, infoOf(mixed, 4)]);

      await page.click('[data-zoom="4"]');
      const zoomed = await page.$eval('#view', (c) => [c.style.width, c.style.height, getComputedStyle(c).imageRendering]);
      assert.deepEqual(zoomed, ['36px', '8px', 'pixelated']);
      await page.click('[data-zoom="fit"]');
      const fit = await page.$eval('#view', (c) => [parseFloat(c.style.width), parseFloat(c.style.height)]);
      const stage = await page.$eval('#stage', (s) => [s.clientWidth, s.clientHeight]);
      assert.ok(Math.abs(fit[0] - stage[0]) <= 1 || Math.abs(fit[1] - stage[1]) <= 1, `fit fills the stage: ${fit} in ${stage}`);

      await page.click('#download-png');
      const png = await downloads.next();
      assert.equal(png.name, 'mixed-004.png');
      sameImage(decodePng(png.bytes), expectedPixels(mixed, 4), 'the downloaded PNG');

      await page.keyboard.press('Escape');
      const after = await page.evaluate(() => [document.getElementById('viewer').open, document.activeElement.closest('figure')?.dataset.index]);
      assert.deepEqual(after, [false, '5'], 'closed, with the focus back on the thumbnail that opened it');
    });

    it('downloads all pictures of a pack as a ZIP of PNGs', async () => {
      await page.click('section.file .download-all');
      const zip = await downloads.next();
      assert.equal(zip.name, 'mixed.zip');
      const members = unzipSync(new Uint8Array(zip.bytes));
      assert.deepEqual(Object.keys(members), mixed.entries.map((entry) => entry.name.replace('.KVR', '.png')));
      mixed.entries.forEach((entry, index) => {
        sameImage(decodePng(members[Object.keys(members)[index]]), expectedPixels(mixed, index), `${entry.name} in the ZIP`);
      });
    });

    it('says in words beside each file\'s name what is wrong with a truncated pack and a file that is no KVR', async () => {
      const truncated = fixture('truncated.kvr');
      await chooseFiles(page, [truncated.path, fixture('not-kvr.txt').path]);
      await waitForSection(page, 'truncated.kvr');
      await waitForSection(page, 'not-kvr.txt');
      const sections = await page.$$eval('section.file', (all) => all.map((section) => ({
        name: section.querySelector('.file-head .file-name').textContent,
        message: section.querySelector('.file-head .message').hidden ? null : section.querySelector('.file-head .message').textContent,
        figures: section.querySelectorAll('figure').length,
      })));
      assert.deepEqual(sections, [
        { name: 'truncated.kvr', message: 'the pack ends inside a picture', figures: truncated.entries.length },
        { name: 'not-kvr.txt', message: 'not a KVR picture or pack', figures: 0 },
      ]);
      assert.equal(truncated.entries.length, 6, 'the entries before the cut are listed');
    });

    it('opens a picture at once under its file name', async () => {
      const picture = fixture('PP-33x20.kvr');
      await chooseFiles(page, [picture.path]);
      const shown = await viewerShows(page, 'PP-33x20.kvr');
      assert.deepEqual([shown.width, shown.height], [33, 20]);
      assert.equal(shown.info.Name, 'PP-33x20.kvr');
      assert.ok((await canvasPixels(page, '#view')).equals(expectedPixels(picture, 0)));
      await page.keyboard.press('Escape');
      assert.deepEqual(page.problems, [], 'no console errors or warnings, no failed requests');
    });
  });
}
