// The viewer in Chromium, for pixel art: its keys wherever the focus is (past the last entry,
// after tabbing round its controls), Fit by whole factors, zoom around the pointer with the
// wheel and by keys, panning by dragging, double-click between Fit and 1:1, swipe and pinch on a
// touch screen, fullscreen, and the palette panel with the pixel under the pointer.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { expectedPixels, fixture } from './support/fixtures.mjs';
import { PageSession, chooseFiles, waitForSection } from './support/page_session.mjs';
import { viewerShows } from './support/views.mjs';

// The scale the stage shows, and what Fit must be for a picture of width × height on it: the
// largest whole factor that fits, or the fraction that fits for a picture larger than the stage.
async function scales(page) {
  return page.evaluate(() => {
    const stage = document.getElementById('stage');
    const view = document.getElementById('view');
    const fits = Math.min(stage.clientWidth / view.width, stage.clientHeight / view.height);
    return {
      scale: Number(document.getElementById('viewer').dataset.scale),
      width: parseFloat(view.style.width),
      fit: fits >= 1 ? Math.floor(fits) : fits,
    };
  });
}

async function openEntry(page, index, name) {
  const button = await page.waitForSelector(`section.file .grid figure:nth-child(${index + 1}) button`);
  await button.click();
  return viewerShows(page, name);
}

// Where pixel (x, y) of the picture on the stage lies on the screen: its middle.
async function pixelOnScreen(page, x, y) {
  return page.$eval('#view', (view, px, py) => {
    const box = view.getBoundingClientRect();
    return { x: box.left + ((px + 0.5) * box.width) / view.width, y: box.top + ((py + 0.5) * box.height) / view.height };
  }, x, y);
}

// The picture's pixel under the screen point (x, y), in picture pixels, fractions kept.
async function pictureAt(page, x, y) {
  return page.$eval('#view', (view, sx, sy) => {
    const box = view.getBoundingClientRect();
    return { x: ((sx - box.left) / box.width) * view.width, y: ((sy - box.top) / box.height) * view.height };
  }, x, y);
}

const activeIsInViewer = (page) => page.evaluate(() => document.getElementById('viewer').contains(document.activeElement));

describe('the viewer', () => {
  let session;
  let page;
  const mixed = fixture('mixed.kvr');
  before(async () => {
    session = await PageSession.start();
    page = await session.open('http');
    await chooseFiles(page, [mixed.path]);
    await waitForSection(page, 'mixed.kvr');
  });
  after(async () => {
    await session.close();
  });

  it('steps with ← and → wherever the focus is: past the last entry, and after tabbing round its controls', async () => {
    await openEntry(page, 10, '010.KVR');
    await page.focus('#next');
    await page.keyboard.press('Enter');
    await viewerShows(page, '011.KVR');
    assert.equal(await page.$eval('#next', (next) => next.disabled), true, 'Next is disabled at the last entry');
    assert.equal(await activeIsInViewer(page), true, 'the focus stays in the viewer when Next is disabled');
    await page.keyboard.press('ArrowLeft');
    await viewerShows(page, '010.KVR');
    await page.keyboard.press('ArrowRight');
    await viewerShows(page, '011.KVR');

    const stops = await page.$$eval('#viewer button:not(:disabled), #stage', (all) => all.filter((n) => n.getClientRects().length).length);
    for (let press = 0; press < stops + 3; press++) {
      await page.keyboard.press('Tab');
      assert.equal(await activeIsInViewer(page), true, `Tab ${press + 1}: the focus is still in the viewer`);
    }
    await page.keyboard.press('ArrowLeft');
    await viewerShows(page, '010.KVR');
    await page.keyboard.down('Shift');
    for (let press = 0; press < stops + 1; press++) await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await activeIsInViewer(page), true, 'Shift+Tab goes round too');
    await page.keyboard.press('End');
    await viewerShows(page, '011.KVR');
    await page.keyboard.press('Home');
    await viewerShows(page, '000.KVR');
    await page.keyboard.press('Escape');
    assert.deepEqual(page.problems, []);
  });

  it('fits by the largest whole factor, and by a fraction only a picture larger than the stage', async () => {
    const cases = [
      // entry of mixed.kvr, its name, its width
      [5, '005.KVR', 17],
      [10, '010.KVR', 160],
    ];
    for (const [index, name, width] of cases) {
      await openEntry(page, index, name);
      const { scale, fit, width: shown } = await scales(page);
      assert.ok(Number.isInteger(fit) && fit > 1, `${name}: a whole factor above 1 fits (${fit})`);
      assert.deepEqual([scale, shown], [fit, width * fit], `${name}: Fit`);
      await page.keyboard.press('Escape');
    }
    // A 370 × 120 picture: twice its size fits the desktop's stage; a phone's takes a fraction.
    const wide = fixture('wide.kvr');
    await chooseFiles(page, [wide.path]);
    await viewerShows(page, 'wide.kvr');
    let fitted = await scales(page);
    assert.deepEqual([fitted.fit, fitted.scale, fitted.width], [2, 2, 740]);
    await page.setViewport({ width: 360, height: 740 });
    await page.waitForFunction(() => Number(document.getElementById('viewer').dataset.scale) < 1);
    fitted = await scales(page);
    assert.ok(fitted.fit < 1 && fitted.scale === fitted.fit, `a fraction on a phone: ${fitted.scale}`);
    assert.equal(fitted.width, Math.floor(370 * fitted.fit));
    await page.setViewport({ width: 1280, height: 900 });
    await page.keyboard.press('Escape');
    await chooseFiles(page, [mixed.path]);
    await waitForSection(page, 'mixed.kvr');
  });

  it('zooms with the wheel around the pointer through whole factors, pans by dragging, double-click and keys between Fit and 1:1', async () => {
    await openEntry(page, 10, '010.KVR');  // 160 × 120: Fit is 6×
    const fit = (await scales(page)).scale;
    assert.equal(fit, 6);
    // Right of the middle: the stage can scroll far enough to keep it in place at every factor.
    const point = await pixelOnScreen(page, 120, 60);
    await page.mouse.move(point.x, point.y);
    const seen = [];
    for (let turn = 0; turn < 12; turn++) {
      await page.mouse.wheel({ deltaY: -100 });
      seen.push((await scales(page)).scale);
      const under = await pictureAt(page, point.x, point.y);
      assert.ok(Math.abs(under.x - 120.5) < 0.5 && Math.abs(under.y - 60.5) < 0.5,
        `at ${seen.at(-1)}×, pixel (120, 60) stays under the pointer: (${under.x}, ${under.y})`);
    }
    assert.deepEqual(seen, [7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16, 16], 'one whole factor a notch, up to 16×');
    for (let turn = 0; turn < 17; turn++) await page.mouse.wheel({ deltaY: 100 });
    assert.equal((await scales(page)).scale, 1, 'down to 1× and no further');

    await page.keyboard.press('+');
    await page.keyboard.press('+');
    await page.keyboard.press('+');
    assert.equal((await scales(page)).scale, 4);
    await page.keyboard.press('-');
    assert.equal((await scales(page)).scale, 3);
    await page.keyboard.press('0');
    assert.equal((await scales(page)).scale, fit, '0 fits');
    await page.keyboard.press('1');
    assert.equal((await scales(page)).scale, 1, '1 shows 1:1');

    const stage = await page.$eval('#stage', (node) => {
      const box = node.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    });
    await page.mouse.click(stage.x, stage.y, { count: 2 });
    assert.equal((await scales(page)).scale, fit, 'a double-click at 1:1 fits');
    for (let turn = 0; turn < 10; turn++) await page.mouse.wheel({ deltaY: -100 });
    assert.equal((await scales(page)).scale, 16);
    const scrolled = () => page.$eval('#stage', (node) => [node.scrollLeft, node.scrollTop]);
    const before = await scrolled();
    await page.mouse.move(stage.x, stage.y);
    await page.mouse.down();
    await page.mouse.move(stage.x - 120, stage.y - 60, { steps: 4 });
    await page.mouse.up();
    const moved = await scrolled();
    assert.deepEqual([moved[0] - before[0], moved[1] - before[1]], [120, 60], 'dragging moves the picture with the pointer');
    await page.mouse.click(stage.x, stage.y, { count: 2 });
    assert.equal((await scales(page)).scale, fit, 'a double-click when zoomed in fits');
    await page.mouse.click(stage.x, stage.y, { count: 2 });
    assert.equal((await scales(page)).scale, 1, 'and then shows 1:1');
    await page.keyboard.press('Escape');
    assert.deepEqual(page.problems, []);
  });

  it('steps with a swipe and zooms with a pinch on a touch screen', async () => {
    await openEntry(page, 5, '005.KVR');
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
    const middle = await page.$eval('#stage', (node) => {
      const box = node.getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];
    });
    const [x, y] = middle;
    await touch('touchStart', [[x + 100, y]]);
    for (let step = 1; step <= 5; step++) await touch('touchMove', [[x + 100 - 40 * step, y + 5]]);
    await touch('touchEnd', []);
    await viewerShows(page, '006.KVR');
    await touch('touchStart', [[x + 100, y]]);
    for (let step = 1; step <= 5; step++) await touch('touchMove', [[x + 100 + 40 * step, y]]);
    await touch('touchEnd', []);
    await viewerShows(page, '005.KVR');

    await page.keyboard.press('1');
    await touch('touchStart', [[x - 20, y], [x + 20, y]]);
    for (let step = 1; step <= 6; step++) await touch('touchMove', [[x - 20 - 20 * step, y], [x + 20 + 20 * step, y]]);
    await touch('touchEnd', []);
    const { scale } = await scales(page);
    assert.ok(Number.isInteger(scale) && scale > 1, `fingers apart zoom in by whole factors: ${scale}×`);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
    await cdp.detach();
    await page.keyboard.press('Escape');
  });

  it('goes fullscreen with the button and with f', async () => {
    await openEntry(page, 0, '000.KVR');
    await page.keyboard.press('f');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    const [width, height] = await page.$eval('#viewer', (dialog) => [dialog.clientWidth, dialog.clientHeight]);
    assert.deepEqual([width, height], await page.evaluate(() => [innerWidth, innerHeight]), 'the viewer fills the screen');
    assert.equal(await page.$eval('#fullscreen', (button) => button.getAttribute('aria-pressed')), 'true');
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.keyboard.press('Escape');
  });

  it('shows a 4- or 8-bit picture\'s palette as swatches, and reads out the pixel under the pointer', async () => {
    for (const index of [0, 1, 3, 4, 2]) {  // PP, pp, long8, long4, and direct colour
      const entry = mixed.entries[index];
      await openEntry(page, index, entry.name);
      const swatches = await page.$$eval('#swatches li', (items) => items.map((item) => [
        getComputedStyle(item.querySelector('.chip')).backgroundColor,
        item.querySelector('.swatch-index').textContent,
        item.querySelector('.swatch-colour').textContent,
        item.querySelector('.swatch-word').textContent,
      ]));
      const hidden = await page.$eval('#palette', (section) => section.hidden);
      if (entry.depth === 24) {
        assert.deepEqual([hidden, swatches], [true, []], `${entry.name}: direct colour has no palette`);
      } else {
        const hex = (v, n) => v.toString(16).toUpperCase().padStart(n, '0');
        assert.equal(hidden, false);
        assert.deepEqual(swatches, entry.palette.map(([r, g, b, word], i) => [
          `rgb(${r}, ${g}, ${b})`, String(i), `#${hex(r, 2)}${hex(g, 2)}${hex(b, 2)}`, `0x${hex(word, 4)}`,
        ]), `${entry.name}: the swatches are the picture's palette, in index order`);
      }
      const x = entry.width - 1;
      const y = entry.height - 1;
      const point = await pixelOnScreen(page, x, y);
      await page.mouse.move(point.x, point.y);
      const readout = await page.$eval('#pixel', (p) => p.textContent);
      const marked = await page.$$eval('#swatches li.current', (items) => items.map((item) => Number(item.dataset.index)));
      const match = readout.match(/^Pixel (\d+), (\d+): (?:index (\d+), )?(#[0-9A-F]{6})/);
      assert.ok(match, `${entry.name}: "${readout}"`);
      const hexOf = (rgb) => `#${[...rgb].map((v) => v.toString(16).toUpperCase().padStart(2, '0')).join('')}`;
      const at = (y * entry.width + x) * 4;
      assert.deepEqual([Number(match[1]), Number(match[2])], [x, y], `${entry.name}: the pixel's coordinates`);
      assert.equal(match[4], hexOf(expectedPixels(mixed, index).subarray(at, at + 3)), `${entry.name}: the pixel's colour`);
      if (entry.depth !== 24) {
        assert.equal(match[4], hexOf(entry.palette[Number(match[3])].slice(0, 3)), `${entry.name}: the colour of its index`);
        assert.deepEqual(marked, [Number(match[3])], 'its swatch is marked');
      }
      await page.keyboard.press('Escape');
    }
    assert.deepEqual(page.problems, []);
  });
});
