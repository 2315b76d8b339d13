// What users hand the page beyond single files, in Chromium: a folder dropped on it (its KVR
// files opened, in every folder below, in name order), file names with the characters that
// reorder text (shown isolated, the characters written out), and "Download all" of a pack of a
// thousand pictures cancelled, replaced by another file while it packs, and finished.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { unzipSync } from 'fflate';

import { catchDownloads } from './support/downloads.mjs';
import { expectedPixels, fixture } from './support/fixtures.mjs';
import { PageSession, chooseFiles, waitForSection } from './support/page_session.mjs';
import { decodePng } from './support/png.mjs';
import { sameIndexedPicture, viewerShows } from './support/views.mjs';

const BIDI_CONTROLS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/;

// Drops the files or folders at `paths` on the middle of the page, as a file manager does.
async function drop(page, paths) {
  const cdp = await page.createCDPSession();
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', { type, x: 400, y: 300, data });
  await cdp.detach();
}

const sectionNames = (page) => page.$$eval('section.file', (all) => all.map((section) => [
  section.getAttribute('aria-label'), section.dataset.kind || null, section.querySelector('.message').hidden ? null : section.querySelector('.message').textContent,
]));

describe('files, folders and names', () => {
  let session;
  let page;
  let downloads;
  let scratch;
  before(async () => {
    session = await PageSession.start();
    page = await session.open('http');
    downloads = await catchDownloads(page);
    scratch = mkdtempSync(join(tmpdir(), 'kvr-web-files-'));
  });
  after(async () => {
    await session.close();
  });

  it('opens the KVR files of a dropped folder and of the folders in it, in name order', async () => {
    const folder = join(scratch, 'drop');
    mkdirSync(join(folder, 'a', 'deeper'), { recursive: true });
    copyFileSync(fixture('PP-3x3.kvr').path, join(folder, 'b.kvr'));
    copyFileSync(fixture('DC-2x2.kvr').path, join(folder, 'a', '2.kvr'));
    copyFileSync(fixture('pp-3x3.kvr').path, join(folder, 'a', '10.kvr'));
    copyFileSync(fixture('long8-3x3.kvr').path, join(folder, 'a', 'deeper', 'x.kvr'));
    copyFileSync(fixture('mixed.kvr').path, join(folder, 'c.KVR'));
    writeFileSync(join(folder, 'a', 'notes.txt'), 'not a picture\n');
    await drop(page, [folder]);
    const want = ['drop/a/2.kvr', 'drop/a/10.kvr', 'drop/a/deeper/x.kvr', 'drop/b.kvr', 'drop/c.KVR'];
    for (const name of want) await waitForSection(page, name);
    assert.deepEqual(await sectionNames(page), want.map((name) => [name, name === 'drop/c.KVR' ? 'pack' : 'picture', null]));
    await viewerShows(page, 'drop/a/2.kvr');
    await page.keyboard.press('Escape');

    // Files and a folder dropped together: the files as they are, the folder's KVR files.
    await drop(page, [fixture('PP-7x5.kvr').path, join(folder, 'a', 'deeper')]);
    await waitForSection(page, 'deeper/x.kvr');
    assert.deepEqual((await sectionNames(page)).map(([name]) => name), ['PP-7x5.kvr', 'deeper/x.kvr']);
    await page.keyboard.press('Escape');
    assert.deepEqual(page.problems, []);
  });

  it('shows names with characters that reorder text isolated, those characters written out', async () => {
    const names = {
      spoof: 'holiday\u202Egpj.kvr',  // would read "holidayrvk.jpg"
      isolate: 'a\u2067b\u2069c.kvr',
      hebrew: '\u05EA\u05DE\u05D5\u05E0\u05D4.kvr',  // right-to-left letters, no control: shown as they are
    };
    copyFileSync(fixture('PP-3x3.kvr').path, join(scratch, names.spoof));
    copyFileSync(fixture('mixed.kvr').path, join(scratch, names.isolate));
    copyFileSync(fixture('DC-3x2.kvr').path, join(scratch, names.hebrew));
    await chooseFiles(page, Object.values(names).map((name) => join(scratch, name)));
    await viewerShows(page, 'holiday');
    await page.waitForSelector('section.file:nth-child(2) .grid figure');
    const shown = await page.evaluate((pattern) => {
      const controls = new RegExp(pattern);
      const texts = [];
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      while (walker.nextNode()) if (controls.test(walker.currentNode.data)) texts.push(walker.currentNode.data);
      const attributes = [...document.querySelectorAll('*')].flatMap((node) => [...node.attributes])
        .filter((attribute) => controls.test(attribute.value)).map((attribute) => `${attribute.name}="${attribute.value}"`);
      // The whole text of a node is one <bdi>'s.
      const isolated = (node) => node.children.length === 1 && node.firstElementChild.tagName === 'BDI' &&
        node.firstElementChild.textContent === node.textContent;
      return {
        controls: [...texts, ...attributes],
        headings: [...document.querySelectorAll('.file-name')].map((h) => [h.textContent, isolated(h)]),
        title: document.getElementById('viewer-title').textContent,
        info: [...document.querySelectorAll('#info dd')].slice(0, 2).map((dd) => [dd.textContent, isolated(dd)]),
        marks: [...document.querySelectorAll('.file-name .control-mark')].map((mark) => mark.textContent),
      };
    }, BIDI_CONTROLS.source);
    assert.deepEqual(shown.controls, [], 'no bidirectional control is left in the page\'s text or attributes');
    assert.deepEqual(shown.headings, [
      ['holidayU+202Egpj.kvr', true],
      ['aU+2067bU+2069c.kvr', true],
      [names.hebrew, true],
    ]);
    assert.deepEqual(shown.marks, ['U+202E', 'U+2067', 'U+2069']);
    assert.equal(shown.title, 'holidayU+202Egpj.kvr');
    assert.deepEqual(shown.info, [['holidayU+202Egpj.kvr', true], ['holidayU+202Egpj.kvr', true]], 'the info panel\'s Name and File');
    await page.click('#download-png');
    assert.equal((await downloads.next()).name, 'holiday[U+202E]gpj.png', 'a saved file\'s name has the control written out');
    await page.keyboard.press('Escape');
    assert.deepEqual(page.problems, []);
  });

  it('cancels "Download all" with nothing saved, when asked and when another file replaces the pack, then finishes it', async () => {
    const thousand = fixture('thousand.kvr');
    const packing = () => page.waitForFunction(() => {
      const count = document.querySelector('section.file .progress-count');
      const cancel = document.querySelector('section.file .cancel');
      const done = count && /^Packing: ([\d,]+) of 1,000$/.exec(count.textContent);
      return done && Number(done[1].replace(',', '')) > 0 && !cancel.hidden && count.textContent;
    }, { polling: 'raf', timeout: 20000 });
    const cancelled = 'Download all of thousand.kvr was cancelled: nothing was saved';

    await chooseFiles(page, [thousand.path]);
    await waitForSection(page, 'thousand.kvr');
    await page.click('section.file .download-all');
    await packing();
    await page.click('section.file .cancel');
    await page.waitForFunction((text) => document.querySelector('section.file .message').textContent === text, {}, cancelled);
    assert.deepEqual(await downloads.unexpected(500), [], 'cancelled: nothing saved');

    await page.click('section.file .download-all');
    await packing();
    await chooseFiles(page, [fixture('mixed.kvr').path]);
    await page.waitForFunction((text) => document.getElementById('notice').textContent === text, {}, cancelled);
    assert.deepEqual(await downloads.unexpected(500), [], 'replaced: nothing saved');

    await chooseFiles(page, [thousand.path]);
    await waitForSection(page, 'thousand.kvr');
    assert.equal(await page.$eval('#notice', (notice) => notice.hidden), true, 'the notice goes with the files it was about');
    const started = Date.now();
    await page.click('section.file .download-all');
    const zip = await downloads.next(60000);
    const took = Date.now() - started;
    assert.equal(zip.name, 'thousand.zip');
    const members = unzipSync(new Uint8Array(zip.bytes));
    assert.deepEqual(Object.keys(members), thousand.entries.map((entry) => entry.name.replace('.KVR', '.png')));
    thousand.entries.forEach((entry, index) => {
      sameIndexedPicture(decodePng(members[Object.keys(members)[index]]), entry, expectedPixels(thousand, index), entry.name);
    });
    console.log(`Download all of ${thousand.entries.length.toLocaleString('en')} pictures: ${took} ms to the saved ZIP, ${zip.bytes.length.toLocaleString('en')} bytes`);
    assert.deepEqual(page.problems, []);
  });
});
