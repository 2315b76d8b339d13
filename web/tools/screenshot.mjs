// Saves a screenshot of the viewer page (dist/web, opened from disk) showing a pack's grid:
//   node web/tools/screenshot.mjs PACK [OUT.png] [--width 1280] [--height 800]
// The README's picture of the page is made with it.
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchChromium } from './chromium.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(`--${name}`);
  return at < 0 ? fallback : Number(args.splice(at, 2)[1]);
};
const width = option('width', 1280);
const height = option('height', 800);
const [pack, out = 'web/screenshot.png'] = args;
if (!pack) {
  console.error('usage: node web/tools/screenshot.mjs PACK [OUT.png] [--width 1280] [--height 800]');
  process.exit(2);
}

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  await page.goto(pathToFileURL(resolve(process.env.KVR_WEB_PAGE || 'dist/web', 'index.html')).href);
  const input = await page.$('input[type=file]');
  await input.uploadFile(resolve(pack));
  // The grid is shown when the file's section has its figures and every thumbnail in view is drawn.
  await page.waitForFunction(() => {
    const section = document.querySelector('section.file');
    if (!section || !section.dataset.kind) return false;
    return [...section.querySelectorAll('figure')].every((figure) => {
      const box = figure.getBoundingClientRect();
      return box.top >= innerHeight || box.bottom <= 0 || figure.dataset.thumb === 'drawn';
    });
  }, { polling: 'raf', timeout: 60000 });
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.screenshot({ path: out, type: 'png' });
  console.log(`saved ${out}`);
} finally {
  await browser.close();
}
