// Benchmark, not a test: how long the page takes from choosing a pack of 1,000 small pictures
// to showing its grid (the pack listed, every thumbnail in view drawn), beside the
// same road for a pack of three as the baseline, each in a fresh tab (worker start included),
// medians of RUNS. Prints the figures and writes them to build/web-test/grid-time.txt.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { FIXTURES, fixture } from './support/fixtures.mjs';
import { PageSession, chooseFiles } from './support/page_session.mjs';

const RUNS = Number(process.env.KVR_GRID_RUNS || 5);

// Milliseconds from the page's mark at the file input's change to the grid shown.
async function gridTime(session, found) {
  const page = await session.open('http', { width: 1280, height: 900 });
  await chooseFiles(page, [found.path]);
  const handle = await page.waitForFunction((count) => {
    const section = document.querySelector('section.file');
    if (!section || section.querySelector('.file-summary').textContent !== `pack of ${count.toLocaleString('en')} pictures`) return false;
    const figures = section.querySelectorAll('.grid figure');
    if (figures.length === 0) return false;
    const inView = [...figures].filter((figure) => {
      const box = figure.getBoundingClientRect();
      return box.bottom > 0 && box.top < innerHeight;
    });
    if (!inView.every((figure) => figure.dataset.thumb === 'drawn')) return false;
    return performance.now() - performance.getEntriesByName('kvr:chosen')[0].startTime;
  }, { polling: 'raf', timeout: 60000 }, found.entries.length);
  const ms = await handle.jsonValue();
  if (page.problems.length > 0) throw new Error(page.problems.join('\n'));
  await page.close();
  return ms;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const session = await PageSession.start();
try {
  const thousand = fixture('thousand.kvr');
  const baseline = fixture('offset.kvr');
  const times = { thousand: [], baseline: [] };
  await gridTime(session, baseline);  // the browser's own first start, not counted
  for (let run = 0; run < RUNS; run++) {
    times.thousand.push(await gridTime(session, thousand));
    times.baseline.push(await gridTime(session, baseline));
  }
  const [big, small] = [median(times.thousand), median(times.baseline)];
  const round = (values) => values.map((v) => Math.round(v)).join(', ');
  const report = [
    `1,000-entry grid (${thousand.file}, ${thousand.size.toLocaleString('en')} bytes, ${thousand.entries.length} entries), ` +
      'from choosing the file to the pack listed and every thumbnail in view drawn, fresh tab each run:',
    `  runs: ${round(times.thousand)} ms; median ${Math.round(big)} ms`,
    `  baseline, a ${baseline.entries.length}-entry pack (${baseline.file}) the same way: runs ${round(times.baseline)} ms; median ${Math.round(small)} ms`,
    `  ratio: ${(big / small).toFixed(2)}x the baseline`,
  ].join('\n');
  console.log(report);
  writeFileSync(join(FIXTURES, '..', 'grid-time.txt'), `${report}\n`);
} finally {
  await session.close();
}
