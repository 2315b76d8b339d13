// The user's road through the page in Chromium: files chosen with the file input, the grid of a
// pack in whole pixels, the viewer with its keys, zoom and info, both downloads (indexed PNGs
// where the picture has a palette), the messages of a truncated pack and of a file that is no
// KVR, the files the native tool opens that the page once refused or misread (a 14-byte picture,
// a pack cut inside its second picture, a picture with bytes after it), a picture that opens at
// once, and a screenshot of the grid. Over http from 127.0.0.1 and from disk.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { unzipSync } from 'fflate';

import { catchDownloads } from './support/downloads.mjs';
import { expectedPixels, fixture, FIXTURES } from './support/fixtures.mjs';
import { MODES, PageSession, chooseFiles, waitForSection } from './support/page_session.mjs';
import { decodePng } from './support/png.mjs';
import { canvasPixels, infoOf, opaqueBox, sameIndexedPicture, thumbnailOf, viewerShows } from './support/views.mjs';

const ARTIFACTS = join(FIXTURES, '..');

function sameImage(image, want, label) {
  assert.ok(image.rgba.equals(want), `${label}: the pixels differ`);
}

// The sections on the page: name, summary, message and how many figures each shows.
function sectionsOf(page) {
  return page.$$eval('section.file', (all) => all.map((section) => {
    const message = section.querySelector('.file-head .message');
    return {
      name: section.querySelector('.file-head .file-name').textContent,
      summary: section.querySelector('.file-head .file-summary').textContent,
      message: message.hidden ? null : message.textContent,
      figures: section.querySelectorAll('figure').length,
    };
  }));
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

    it('shows a pack as a grid of captioned figures, thumbnails in whole pixels', async () => {
      await chooseFiles(page, [mixed.path]);
      await waitForSection(page, 'mixed.kvr');
      const captions = await page.$$eval('section.file .grid figure', (figures) =>
        figures.map((figure) => [figure.querySelector('figcaption').textContent, figure.querySelectorAll('canvas').length]));
      assert.deepEqual(captions, mixed.entries.map((entry) => [entry.name, 1]));
      await page.waitForFunction(() => [...document.querySelectorAll('.grid figure')].every((f) => f.dataset.thumb === 'drawn'));
      for (const [index, entry] of mixed.entries.entries()) {
        const have = await canvasPixels(page, `.grid figure:nth-child(${index + 1}) canvas`);
        const want = thumbnailOf(entry, expectedPixels(mixed, index));
        if (want) assert.ok(have.equals(want), `${entry.name} (${entry.width} × ${entry.height}): its thumbnail is not its pixels enlarged`);
        else assert.deepEqual(opaqueBox(have), [0, 12, 96, 72], `${entry.name} (${entry.width} × ${entry.height}): scaled down into the box`);
      }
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

      await page.click('#download-png');
      const png = await downloads.next();
      assert.equal(png.name, 'mixed-004.png');
      sameIndexedPicture(decodePng(png.bytes), mixed.entries[4], expectedPixels(mixed, 4), 'the downloaded PNG');

      await page.keyboard.press('Escape');
      const after = await page.evaluate(() => [document.getElementById('viewer').open, document.activeElement.closest('figure')?.dataset.index]);
      assert.deepEqual(after, [false, '5'], 'closed, with the focus back on the thumbnail that opened it');
    });

    it('downloads all pictures of a pack as a ZIP of PNGs, indexed where the picture has a palette', async () => {
      await page.click('section.file .download-all');
      const zip = await downloads.next();
      assert.equal(zip.name, 'mixed.zip');
      const members = unzipSync(new Uint8Array(zip.bytes));
      assert.deepEqual(Object.keys(members), mixed.entries.map((entry) => entry.name.replace('.KVR', '.png')));
      mixed.entries.forEach((entry, index) => {
        sameIndexedPicture(decodePng(members[Object.keys(members)[index]]), entry, expectedPixels(mixed, index), `${entry.name} in the ZIP`);
      });
    });

    it('says in words beside each file\'s name what is wrong with a truncated pack and a file that is no KVR', async () => {
      const truncated = fixture('truncated.kvr');
      await chooseFiles(page, [truncated.path, fixture('not-kvr.txt').path]);
      await waitForSection(page, 'truncated.kvr');
      await waitForSection(page, 'not-kvr.txt');
      assert.deepEqual((await sectionsOf(page)).map(({ summary, ...rest }) => rest), [
        { name: 'truncated.kvr', message: 'the pack ends inside a picture', figures: truncated.entries.length },
        { name: 'not-kvr.txt', message: 'not a KVR picture or pack', figures: 0 },
      ]);
      assert.equal(truncated.entries.length, 6, 'the entries before the cut are listed');
    });

    it('opens what the native tool opens: a 14-byte picture, a pack cut inside its second picture, a picture with bytes after it', async () => {
      const files = ['DC-2x2.kvr', 'cut-pack.kvr', 'trailing.kvr'].map(fixture);
      await chooseFiles(page, files.map((found) => found.path));
      for (const found of files) await waitForSection(page, found.file);
      assert.deepEqual(await sectionsOf(page), [
        { name: 'DC-2x2.kvr', summary: 'picture, 2 × 2, DC', message: null, figures: 1 },
        { name: 'cut-pack.kvr', summary: 'pack of 1 picture', message: 'the pack ends inside a picture', figures: 1 },
        { name: 'trailing.kvr', summary: 'picture, 33 × 20, PP; the file holds 300 more bytes after it', message: null, figures: 1 },
      ]);
      const [tiny, cut, trailing] = files;
      assert.equal(tiny.size, 14);
      let shown = await viewerShows(page, 'DC-2x2.kvr');
      assert.ok((await canvasPixels(page, '#view')).equals(expectedPixels(tiny, 0)), 'the 14-byte picture\'s pixels');
      await page.keyboard.press('Escape');

      await page.click('section.file:nth-child(2) .grid figure button');
      shown = await viewerShows(page, '000.KVR');
      assert.deepEqual(shown.info, infoOf(cut, 0));
      assert.ok(cut.entries[0].length < cut.size, 'the first picture\'s own length, not the file\'s');
      await page.keyboard.press('Escape');

      await page.click('section.file:nth-child(3) .grid figure button');
      shown = await viewerShows(page, 'trailing.kvr');
      assert.deepEqual(shown.info, { ...infoOf(trailing, 0), 'After it': '300 more bytes in the file' });
      assert.equal(shown.info.Length, '1,178 bytes');
      assert.ok((await canvasPixels(page, '#view')).equals(expectedPixels(trailing, 0)));
      await page.keyboard.press('Escape');
      assert.deepEqual(page.problems, []);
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
