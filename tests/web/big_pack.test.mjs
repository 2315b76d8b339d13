// A pack of 50,000 pictures, scrolled from top to bottom with the wheel as a user scrolls it:
// the tab lives, only the figures near the view are in the page (the grid as tall as all its
// rows), and the page's memory stays below a bound, however many thumbnails have been drawn.
// The frames and long tasks of the scroll are measured and reported, not held to a time: they
// depend on the machine.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { FIXTURES, fixture } from './support/fixtures.mjs';
import { describeFrames, memoryOf, recordFrames, takeFrames } from './support/page_metrics.mjs';
import { PageSession, chooseFiles, waitForSection } from './support/page_session.mjs';

// Figures in the page at most: the rows in a 800-pixel view and a row or two around it, of ten.
const MOST_FIGURES = 200;
const MOST_NODES = 5000;
// Memory of the browser's renderer processes together, in MB. Measured on the development
// machine: 150-160 MB before the pack is chosen, 280 MB with it listed, at most 310 MB from there
// to the bottom. A page with a figure for every entry used 620 MB once the pack was listed, and
// more with every thumbnail it drew.
const MOST_RENDERER_MB = 450;

// The grid's columns, cell height, row gap and height; the figures in the page, and of those in
// view, in the page's order: [index, caption, the index of the cell where the figure lies] of
// each, and whether all are drawn.
function figuresInView(page) {
  return page.$eval('section.file .grid', (grid) => {
    const style = getComputedStyle(grid);
    const size = (name) => parseFloat(style.getPropertyValue(name));
    const across = size('--cell-width') + size('--column-gap');
    const down = size('--cell-height') + size('--row-gap');
    const columns = Math.floor((grid.clientWidth + size('--column-gap')) / across);
    const origin = grid.getBoundingClientRect();
    const figures = [...grid.querySelectorAll('figure')];
    const inView = figures.filter((figure) => {
      const box = figure.getBoundingClientRect();
      return box.bottom > 0 && box.top < innerHeight;
    });
    return {
      grid: { columns, cell: size('--cell-height'), gap: size('--row-gap'), height: origin.height },
      figures: figures.length,
      shown: inView.map((figure) => {
        const box = figure.getBoundingClientRect();
        const cell = Math.round((box.top - origin.top) / down) * columns + Math.round((box.left - origin.left) / across);
        return [Number(figure.dataset.index), figure.querySelector('figcaption').textContent, cell];
      }),
      drawn: inView.every((figure) => figure.dataset.thumb === 'drawn'),
    };
  });
}

async function wheelUntil(page, deltaY, steps) {
  for (let step = 0; step < steps; step++) await page.mouse.wheel({ deltaY });
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
    resolve(scrollY + innerHeight >= document.documentElement.scrollHeight - 1);
  })));
}

const entryName = (index) => `${String(index).padStart(3, '0')}.KVR`;

describe('a pack of 50,000 pictures', () => {
  let session;
  before(async () => {
    session = await PageSession.start();
  });
  after(async () => {
    await session.close();
  });

  it('scrolls from top to bottom with the tab alive, figures only near the view, and memory bounded', async () => {
    const pack = fixture('fifty-thousand.kvr');
    assert.equal(pack.listed, 50000);
    const page = await session.open('http', { width: 1280, height: 800 });
    const idle = await memoryOf(page);
    await recordFrames(page);
    const chosen = Date.now();
    await chooseFiles(page, [pack.path]);
    await waitForSection(page, pack.file);
    await page.waitForFunction(() => document.querySelector('.grid figure[data-thumb="drawn"]'), { timeout: 30000 });
    const loaded = Date.now() - chosen;
    const loading = await takeFrames(page);

    const checks = [];
    async function check(where) {
      const view = await figuresInView(page);
      const memory = await memoryOf(page);
      checks.push({ where, figures: view.figures, ...memory });
      assert.ok(view.figures <= MOST_FIGURES, `${where}: ${view.figures} figures in the page, want at most ${MOST_FIGURES}`);
      assert.ok(memory.nodes <= MOST_NODES, `${where}: ${memory.nodes} DOM nodes, want at most ${MOST_NODES}`);
      assert.ok(memory.renderers <= MOST_RENDERER_MB, `${where}: renderers use ${memory.renderers} MB, want at most ${MOST_RENDERER_MB}`);
      // The figures in view show the entries of their cells, in entry order.
      assert.deepEqual(view.shown.map(([, caption, cell]) => [caption, cell]), view.shown.map(([index]) => [entryName(index), index]));
      assert.deepEqual(view.shown.map(([index]) => index), [...view.shown.map(([index]) => index)].sort((a, b) => a - b));
      return view;
    }
    // The grid's box is as tall as the rows of all the entries, whichever figures it holds.
    const { grid } = await check('loaded');
    assert.equal(grid.height, Math.ceil(50000 / grid.columns) * (grid.cell + grid.gap) - grid.gap, 'the grid is as tall as all its rows');

    // A user's wheel: a few notches at a time, thumbnails arriving all the while.
    await page.mouse.move(640, 400);
    await takeFrames(page);
    await wheelUntil(page, 300, 60);
    const wheel = await takeFrames(page);
    await check('after the wheel');

    // On to the bottom, faster: sixteen screens a turn of the wheel.
    let quarter = 1;
    while (!await wheelUntil(page, 12800, 5)) {
      const at = await page.evaluate(() => scrollY / document.documentElement.scrollHeight);
      if (at >= quarter / 4) await check(`${quarter++ * 25}% down`);
    }
    const fast = await takeFrames(page);
    await page.waitForFunction(() => [...document.querySelectorAll('.grid figure')]
      .filter((figure) => figure.getBoundingClientRect().top < innerHeight)
      .every((figure) => figure.dataset.thumb === 'drawn'), { timeout: 30000 });
    const bottom = await check('at the bottom');
    assert.equal(bottom.shown[bottom.shown.length - 1][1], '49999.KVR', 'the last entry is in view');
    assert.deepEqual(page.problems, []);

    const report = [
      `50,000-entry pack (${pack.size.toLocaleString('en')} bytes), 1280 × 800, ${grid.columns} columns:`,
      `  chosen to first thumbnail: ${loaded} ms; meanwhile ${describeFrames(loading)}`,
      `  wheel, 60 turns of 300 pixels: ${describeFrames(wheel)}`,
      `  to the bottom, turns of 12,800 pixels: ${describeFrames(fast)}`,
      `  memory before the pack: renderers ${idle.renderers} MB, heap ${idle.heap} MB, ${idle.nodes} nodes`,
      ...checks.map((c) => `  ${c.where}: ${c.figures} figures, renderers ${c.renderers} MB, heap ${c.heap} MB, ${c.nodes} nodes`),
      `  bounds: ${MOST_FIGURES} figures, ${MOST_NODES} nodes, ${MOST_RENDERER_MB} MB of renderers`,
    ].join('\n');
    console.log(report);
    writeFileSync(join(FIXTURES, '..', 'big-pack.txt'), `${report}\n`);
  });
});
