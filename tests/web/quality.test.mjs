// The page held to what a user needs of it beside decoding: every control reachable with the
// keyboard and showing where the focus is, text contrast of at least 4.5:1 in the light theme and
// the dark one, a layout for a 360-pixel-wide phone (nothing wider than the screen, the viewer's
// toolbar one row of icons named for screen readers, its facts folded away, the drop zone a bar),
// a Content-Security-Policy that the page keeps over http and from disk, installing and working
// offline over http, and no console errors or warnings (an icon is declared, so a plain static
// server answers every request).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { fixture } from './support/fixtures.mjs';
import { MODES, PageSession, chooseFiles, waitForSection } from './support/page_session.mjs';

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
  return page.$$eval(`${scope} button:not(:disabled), ${scope} input, ${scope} a[href], ${scope} [tabindex="0"]`, (controls) => controls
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

  for (const scheme of ['light', 'dark']) {
    it(`keeps every text at a contrast of 4.5:1 or more, on the page and in the viewer, in the ${scheme} theme`, async () => {
      const page = await session.open('http');
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await loadFiles(page);
      const paper = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(paper, scheme === 'dark' ? 'rgb(22, 22, 26)' : 'rgb(255, 255, 255)', 'the theme follows the system\'s');
      assert.deepEqual(await lowContrastText(page), []);
      await openViewer(page, 5);
      assert.deepEqual(await lowContrastText(page), []);
      assert.deepEqual(page.problems, []);
    });
  }

  it('fits a 360-pixel-wide phone: a one-row toolbar of named icons, the facts folded away, the drop zone a bar', async () => {
    const page = await session.open('http', { width: 360, height: 740 });
    const zoneBefore = await page.$eval('#drop-zone', (zone) => zone.getBoundingClientRect().height);
    await loadFiles(page);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 360);
    const zone = await page.$eval('#drop-zone', (node) => node.getBoundingClientRect().height);
    assert.ok(zone <= 80 && zone < zoneBefore / 2, `the drop zone is a bar once a file is open: ${zoneBefore} -> ${zone} pixels high`);
    await openViewer(page, 10);
    const viewer = await page.$eval('#viewer', (dialog) => {
      const box = dialog.getBoundingClientRect();
      const tools = [...dialog.querySelectorAll('.viewer-tools button')].filter((button) => button.getClientRects().length > 0);
      const name = (button) => button.getAttribute('aria-label') || button.textContent.trim();
      return {
        left: box.left,
        right: box.right,
        rows: new Set(tools.map((button) => button.getBoundingClientRect().top)).size,
        tools: tools.map((button) => [name(button), button.getBoundingClientRect().right <= box.right]),
        wordsShown: tools.filter((button) => [...button.querySelectorAll('.label')].some((label) => label.getBoundingClientRect().width > 1)).length,
        info: document.getElementById('info-panel').getClientRects().length > 0,
        page: document.documentElement.scrollWidth,
      };
    });
    assert.ok(viewer.left >= 0 && viewer.right <= 360, `the viewer lies on the screen: ${viewer.left}..${viewer.right}`);
    assert.equal(viewer.rows, 1, 'the toolbar is one row');
    assert.deepEqual(viewer.tools, [['Fit', true], ['1:1', true], ['Previous picture', true], ['Next picture', true],
      ['Download PNG', true], ['Fullscreen', true], ['Info', true], ['Close', true]], 'every tool on the screen, named');
    assert.equal(viewer.wordsShown, 0, 'icons only: the words are for screen readers');
    assert.equal(viewer.info, false, 'the facts are folded away');
    assert.equal(viewer.page, 360);
    await page.click('#show-info');
    assert.deepEqual(await page.$eval('#info-panel', (panel) => [panel.getClientRects().length > 0, document.getElementById('show-info').getAttribute('aria-expanded')]),
      [true, 'true'], 'Info unfolds them');
    assert.deepEqual(await lowContrastText(page), []);
    assert.deepEqual(page.problems, []);
  });

  for (const mode of MODES) {
    it(`keeps a strict Content-Security-Policy with no violation and no console error (${mode})`, async () => {
      const page = await session.open(mode);
      await page.evaluate(() => {
        window.kvrViolations = [];
        document.addEventListener('securitypolicyviolation', (event) => window.kvrViolations.push(`${event.violatedDirective}: ${event.blockedURI}`));
      });
      const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content);
      assert.match(policy, /default-src 'none'/);
      assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|\*/, 'no inline script or style, no eval, no wildcard');
      await loadFiles(page);
      await openViewer(page, 0);
      await page.click('#download-png');
      assert.deepEqual(await page.evaluate(() => window.kvrViolations), []);
      // What the policy is for: a script the page does not own is refused.
      const refused = await page.evaluate(() => new Promise((resolve) => {
        const script = document.createElement('script');
        script.textContent = 'window.kvrInjected = true;';
        document.addEventListener('securitypolicyviolation', (event) => resolve(event.violatedDirective), { once: true });
        document.body.append(script);
      }));
      assert.match(refused, /^script-src/);
      assert.equal(await page.evaluate(() => window.kvrInjected), undefined);
      page.problems = page.problems.filter((problem) => !/Content Security Policy/.test(problem));  // the refusal's own report
      assert.deepEqual(page.problems, []);
    });
  }

  it('installs and works offline over http; from disk it asks for neither manifest nor service worker', async () => {
    const page = await session.open('http');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'installable');
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    await cdp.detach();
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    await loadFiles(page);
    await openViewer(page, 3);
    page.problems = page.problems.filter((problem) => !/^request failed: .*sw\.js$/.test(problem));  // the update check, offline
    assert.deepEqual(page.problems, [], 'the page and the engine work offline');
    await page.setOfflineMode(false);

    const fromDisk = await session.open('file');
    await loadFiles(fromDisk);
    assert.deepEqual(await fromDisk.evaluate(() => [document.querySelector('link[rel="manifest"]'), !!navigator.serviceWorker && navigator.serviceWorker.controller]),
      [null, null]);
    assert.deepEqual(fromDisk.problems, []);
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
