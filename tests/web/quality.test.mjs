// The page held to what a user needs of it beside decoding: every control reachable with the
// keyboard and showing where the focus is, text contrast of at least 4.5:1, a layout that fits a
// 360-pixel-wide phone, and no console errors or warnings (an icon is declared, so a plain static
// server answers every request).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { fixture } from './support/fixtures.mjs';
import { PageSession, chooseFiles, waitForSection } from './support/page_session.mjs';

const FILES = ['mixed.kvr', 'truncated.kvr', 'not-kvr.txt'];

async function loadFiles(page) {
  await chooseFiles(page, FILES.map((name) => fixture(name).path));
  for (const name of FILES) await waitForSection(page, name);
}

async function openViewer(page, index) {
  await page.click(`section.file .grid figure:nth-child(${index + 1}) button`);
  await page.waitForFunction(() => document.getElementById('viewer').dataset.state === 'shown');
}

// Presses Tab until the focus comes round again; what was focused, in order, and whether each
// showed a focus outline (for the file input: its label, which is what shows).
async function tabCycle(page, limit = 80) {
  const seen = [];
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const active = document.activeElement;
      if (!active || active === document.body) return null;
      const shows = active.matches('input[type=file]') ? active.labels[0] : active;
      const style = getComputedStyle(shows);
      return {
        id: active.id || active.getAttribute('aria-label') || active.textContent.trim(),
        outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2,
      };
    });
    if (focused && seen.length > 0 && focused.id === seen[0].id) break;
    if (focused) seen.push(focused);
  }
  return seen;
}

// Every enabled control that can be seen inside `scope`, named as tabCycle names them.
async function controlsIn(page, scope) {
  return page.$$eval(`${scope} button:not(:disabled), ${scope} input, ${scope} a[href]`, (controls) => controls
    .filter((c) => c.getClientRects().length > 0 || c.matches('input[type=file]'))
    .filter((c) => !c.closest('dialog:not([open])'))
    .map((c) => c.id || c.getAttribute('aria-label') || c.textContent.trim()));
}

// Text whose contrast with what lies behind it is below 4.5:1, as "text: ratio".
async function lowContrastText(page) {
  return page.evaluate(() => {
    const parse = (colour) => (colour.match(/[\d.]+/g) || []).map(Number);
    const luminance = ([r, g, b]) => {
      const [R, G, B] = [r, g, b].map((v) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * R + 0.7152 * G + 0.0722 * B;
    };
    const background = (element) => {
      for (let at = element; at; at = at.parentElement) {
        const [r, g, b, a = 1] = parse(getComputedStyle(at).backgroundColor);
        if (a > 0) return [r, g, b];
      }
      return [255, 255, 255];
    };
    const low = [];
    for (const element of document.querySelectorAll('body *')) {
      const text = [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join('').trim();
      if (!text || element.getClientRects().length === 0 || element.closest('dialog:not([open])')) continue;
      const style = getComputedStyle(element);
      if (style.visibility === 'hidden' || element.closest('[hidden]')) continue;
      const [fore, back] = [luminance(parse(style.color)), luminance(background(element))];
      const ratio = (Math.max(fore, back) + 0.05) / (Math.min(fore, back) + 0.05);
      if (ratio < 4.5) low.push(`${text}: ${ratio.toFixed(2)}`);
    }
    return low;
  });
}

describe('the page for people', () => {
  let session;
  before(async () => {
    session = await PageSession.start();
  });
  after(async () => {
    await session.close();
  });

  it('reaches every control with Tab, shows the focus, and opens a thumbnail with Enter', async () => {
    const page = await session.open('http');
    await loadFiles(page);
    const cycle = await tabCycle(page);
    assert.deepEqual(cycle.map((c) => c.id).sort(), (await controlsIn(page, 'body')).sort());
    assert.deepEqual(cycle.filter((c) => !c.outline), [], 'every focused control shows an outline');

    await page.focus('section.file .grid figure:nth-child(6) button');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('viewer').dataset.state === 'shown');
    const inViewer = await tabCycle(page);
    assert.deepEqual(inViewer.map((c) => c.id).sort(), (await controlsIn(page, '#viewer')).sort(),
      'Tab stays in the open viewer and reaches each of its controls');
    assert.deepEqual(inViewer.filter((c) => !c.outline), []);
    assert.deepEqual(page.problems, []);
  });

  it('keeps every text at a contrast of 4.5:1 or more, on the page and in the viewer', async () => {
    const page = await session.open('http');
    await loadFiles(page);
    assert.deepEqual(await lowContrastText(page), []);
    await openViewer(page, 5);
    assert.deepEqual(await lowContrastText(page), []);
    assert.deepEqual(page.problems, []);
  });

  it('fits a 360-pixel-wide phone: nothing wider than the screen, on the page or in the viewer', async () => {
    const page = await session.open('http', { width: 360, height: 740 });
    await loadFiles(page);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 360);
    await openViewer(page, 10);
    const viewer = await page.$eval('#viewer', (dialog) => {
      const box = dialog.getBoundingClientRect();
      const bar = dialog.querySelector('.viewer-bar');
      return { left: box.left, right: box.right, bar: [bar.scrollWidth, bar.clientWidth], page: document.documentElement.scrollWidth };
    });
    assert.ok(viewer.left >= 0 && viewer.right <= 360, `the viewer lies on the screen: ${viewer.left}..${viewer.right}`);
    assert.equal(viewer.bar[0], viewer.bar[1], 'the viewer\'s controls wrap instead of running off');
    assert.equal(viewer.page, 360);
    assert.deepEqual(page.problems, []);
  });

  it('asks a plain static server for nothing it does not have, and nothing of anyone else', async () => {
    const page = await session.open('http');
    await loadFiles(page);
    await openViewer(page, 0);
    const own = page.requested.filter((url) => !url.startsWith(session.server.url) && !/^(blob|data):/.test(url));
    assert.deepEqual(own, [], 'every request goes to the page\'s own server');
    assert.ok(session.server.requests.includes('/icon.svg'), 'the declared icon is what the browser asks for');
    assert.deepEqual(page.problems, [], 'no 404, no console errors or warnings');
  });
});
