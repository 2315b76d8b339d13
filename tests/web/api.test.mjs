// window.KVR against the native plug-ins: KVR.open lists every fixture as the native libraries
// do, KVR.decode gives their pixels exactly, calls run side by side, and the caller's bytes are
// never detached or changed. Over http from 127.0.0.1 and from disk.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { allFixtures, expectedPixels, fixture, fixtureBytes, listingOf } from './support/fixtures.mjs';
import { MODES, PageSession, withBytesInPage } from './support/page_session.mjs';

// What KVR.open says, in words, about the fixtures that are not whole pictures or packs.
const MESSAGES = {
  'not-kvr.txt': 'not a KVR picture or pack',
  'truncated.kvr': 'the pack ends inside a picture',
  'cut-pack.kvr': 'the pack ends inside a picture',
  'cut-picture.kvr': 'the file ends inside the picture',
};

// The first place two RGBA buffers differ, in words, or null.
function firstDifference(have, want, width) {
  if (have.length !== want.length) return `have ${have.length} bytes, want ${want.length}`;
  for (let i = 0; i < want.length; i++) {
    if (have[i] !== want[i]) {
      const pixel = i >> 2;
      return `pixel (${pixel % width}, ${Math.floor(pixel / width)}) channel ${i & 3}: have ${have[i]}, want ${want[i]}`;
    }
  }
  return null;
}

// The entries whose pixels are compared: all of them, but only every 50th and the last of the
// thousand-entry pack (each KVR.decode lists the pack anew).
function compared(found) {
  const all = found.entries.map((entry, index) => index);
  return all.length <= 100 ? all : all.filter((index) => index % 50 === 0 || index === all.length - 1);
}

// Opens the fixture in the page and decodes the entries at `indexes`; base64 of their pixels.
async function openAndDecode(page, found, indexes) {
  return withBytesInPage(page, fixtureBytes(found.file), async (bytes, name, wanted) => {
    const listing = await KVR.open(bytes, name);
    const pixels = [];
    for (const index of wanted) {
      const image = await KVR.decode(bytes, index);
      let text = '';
      for (const byte of image.data) text += String.fromCharCode(byte);
      pixels.push({ width: image.width, height: image.height, rgba: btoa(text) });
    }
    return { listing, pixels };
  }, found.file, indexes);
}

for (const mode of MODES) {
  describe(`KVR script API (${mode})`, () => {
    let session;
    let page;
    before(async () => {
      session = await PageSession.start();
      page = await session.open(mode);
    });
    after(async () => {
      await session.close();
    });

    it('lists every fixture as the native plug-ins do and decodes every entry to their pixels', async () => {
      for (const found of allFixtures()) {
        const indexes = compared(found);
        const { listing, pixels } = await openAndDecode(page, found, indexes);
        assert.equal(listing.kind, found.kind, `${found.file}: kind`);
        assert.deepEqual(listing.entries, listingOf(found), `${found.file}: entries`);
        assert.equal(listing.message, MESSAGES[found.file] || null, `${found.file}: message`);
        indexes.forEach((index, k) => {
          const entry = found.entries[index];
          const have = pixels[k];
          assert.deepEqual([have.width, have.height], [entry.width, entry.height], `${found.file} ${entry.name}: size`);
          const difference = firstDifference(Buffer.from(have.rgba, 'base64'), expectedPixels(found, index), entry.width);
          assert.equal(difference, null, `${found.file} ${entry.name}: ${difference}`);
        });
      }
      assert.deepEqual(page.problems, []);
    });

    it('runs calls side by side and leaves the caller\'s bytes as they were', async () => {
      const found = fixture('mixed.kvr');
      const result = await withBytesInPage(page, fixtureBytes(found.file), async (bytes) => {
        // The pack as a view into the middle of a larger buffer, as a caller may hold it.
        const larger = new Uint8Array(bytes.length + 64).fill(0xa5);
        larger.set(bytes, 32);
        const view = larger.subarray(32, 32 + bytes.length);
        const before = larger.slice();
        const calls = [KVR.open(view, 'mixed.kvr')];
        for (let index = 0; index < 12; index++) calls.push(KVR.decode(view, index));
        calls.push(KVR.open(view.subarray(0, 5000), 'cut.kvr'));
        const [listing, ...rest] = await Promise.all(calls);
        const cut = rest.pop();
        const unchanged = larger.byteLength === before.byteLength && larger.every((byte, i) => byte === before[i]);
        return {
          unchanged,
          viewLength: view.byteLength,
          listed: listing.entries.length,
          sizes: rest.map((image) => [image.width, image.height]),
          cut: [cut.kind, cut.entries.length, cut.message],
          stats: await KVR.stats(),
        };
      });
      assert.equal(result.unchanged, true, 'the caller\'s buffer is neither detached nor changed');
      assert.equal(result.viewLength, fixtureBytes(found.file).length);
      assert.equal(result.listed, found.entries.length);
      assert.deepEqual(result.sizes, found.entries.map((entry) => [entry.width, entry.height]));
      const before5000 = found.entries.filter((entry) => entry.position + entry.length <= 5000).length;
      assert.deepEqual(result.cut, ['pack', before5000, 'the pack ends inside a picture']);
      // Every block of the module's memory the engine took was given back and every pack closed.
      assert.deepEqual(result.stats, { liveBlocks: 0, openPacks: 0, openSessions: 0 });
    });

    it('refuses what cannot be decoded with an error', async () => {
      const outcomes = await withBytesInPage(page, fixtureBytes('mixed.kvr'), async (bytes) => {
        const outcome = (promise) => promise.then(() => 'resolved', (error) => `${error.name}: ${error.message}`);
        return [
          await outcome(KVR.decode(bytes, 12)),
          await outcome(KVR.decode(bytes, -1)),
          await outcome(KVR.decode(new TextEncoder().encode('no picture in these bytes at all'), 0)),
          await outcome(KVR.open('not bytes')),
        ];
      });
      assert.match(outcomes[0], /^RangeError: no entry 12: the file holds 12/);
      assert.match(outcomes[1], /^RangeError/);
      assert.match(outcomes[2], /^RangeError: no entry 0: the file holds 0/);
      assert.match(outcomes[3], /^TypeError/);
    });
  });
}
