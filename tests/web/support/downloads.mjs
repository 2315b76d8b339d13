// Files the page saves: the browser is told to put downloads into a fresh folder, and a test
// waits there for the next finished file.
import { mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function catchDownloads(page) {
  const folder = mkdtempSync(join(tmpdir(), 'kvr-downloads-'));
  const cdp = await page.browser().target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  const seen = new Set();
  return {
    folder,
    // The next file to finish downloading: { name, bytes }.
    async next(timeout = 20000) {
      const until = Date.now() + timeout;
      while (Date.now() < until) {
        const done = readdirSync(folder).filter((name) => !name.endsWith('.crdownload') && !seen.has(name));
        if (done.length > 0) {
          seen.add(done[0]);
          return { name: done[0], bytes: readFileSync(join(folder, done[0])) };
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      throw new Error(`no download finished within ${timeout} ms`);
    },
    // The names of the files that began to download and were not taken by next() yet, after
    // waiting `ms` for any to begin.
    async unexpected(ms) {
      await new Promise((resolve) => setTimeout(resolve, ms));
      return readdirSync(folder).filter((name) => !seen.has(name));
    },
  };
}
