// Starts the system's Chromium, headless, under puppeteer-core: never a downloaded browser.
// The browser is /usr/bin/chromium, else the first chromium on PATH, else $KVR_CHROMIUM.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import puppeteer from 'puppeteer-core';

function findChromium() {
  const candidates = [
    process.env.KVR_CHROMIUM,
    '/usr/bin/chromium',
    ...(process.env.PATH || '').split(delimiter).filter(Boolean).map((folder) => join(folder, 'chromium')),
  ].filter(Boolean);
  for (const path of candidates) {
    try {
      accessSync(path, constants.X_OK);
      return path;
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium package (or set KVR_CHROMIUM)');
}

// A browser with a fresh profile of its own; close() also removes the profile.
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'kvr-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // Containers often give /dev/shm only 64 MB, too little for Chromium's shared memory.
    '--disable-dev-shm-usage',
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root; elsewhere it stays on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, pipe: true });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}
