// The page under test, in one browser: served over http from 127.0.0.1 by the test itself, or
// opened from disk (file://). Console errors and warnings, page errors, failed requests and
// every URL the page asks for are recorded, so that tests can hold the page to a clean run.
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';

import { launchChromium } from '../../../web/tools/chromium.mjs';
import { PAGE } from './fixtures.mjs';
import { serveFolder } from './static_server.mjs';

export const MODES = ['http', 'file'];

export class PageSession {
  static async start() {
    const session = new PageSession();
    session.browser = await launchChromium();
    session.server = await serveFolder(PAGE);
    return session;
  }

  url(mode) {
    return mode === 'http' ? this.server.url : pathToFileURL(join(PAGE, 'index.html')).href;
  }

  // A fresh tab on the page; `problems` collects what a clean run never shows.
  async open(mode, { width = 1280, height = 900 } = {}) {
    const page = await this.browser.newPage();
    await page.setViewport({ width, height });
    page.problems = [];
    page.requested = [];
    page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warn' || message.type() === 'warning') {
        page.problems.push(`console ${message.type()}: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
    page.on('error', (error) => page.problems.push(`the tab crashed: ${error.message}`));
    page.on('requestfailed', (request) => page.problems.push(`request failed: ${request.url()}`));
    page.on('response', (response) => {
      if (response.status() >= 400) page.problems.push(`HTTP ${response.status()}: ${response.url()}`);
    });
    page.on('request', (request) => page.requested.push(request.url()));
    await page.goto(this.url(mode), { waitUntil: 'load' });
    return page;
  }

  async close() {
    await this.browser.close();
    await this.server.close();
  }
}

// Chooses `paths` with the page's file input, as a user does.
export async function chooseFiles(page, paths) {
  const input = await page.$('input[type=file]');
  await input.uploadFile(...paths);
}

// Waits until the section of `name` has been read: its summary no longer says it is reading.
export async function waitForSection(page, name) {
  await page.waitForFunction((fileName) => {
    const section = [...document.querySelectorAll('section.file')].find((s) => s.getAttribute('aria-label') === fileName);
    return section && section.dataset.kind;
  }, { timeout: 30000 }, name);
}

// Runs `work(bytes, ...args)` in the page, with `bytes` given to it as a Uint8Array.
export async function withBytesInPage(page, bytes, work, ...args) {
  return page.evaluate(async (b64, source, rest) => {
    const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    // eslint-disable-next-line no-eval
    return (0, eval)(`(${source})`)(data, ...rest);
  }, Buffer.from(bytes).toString('base64'), work.toString(), args);
}
