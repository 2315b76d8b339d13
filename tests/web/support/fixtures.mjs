// The fixtures that write_web_fixtures wrote, with the native libraries' answers for them.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

export const FIXTURES = resolve(process.env.KVR_WEB_FIXTURES || 'build/web-test/fixtures');
export const PAGE = resolve(process.env.KVR_WEB_PAGE || 'dist/web');

const expected = JSON.parse(readFileSync(join(FIXTURES, 'expected.json'), 'utf8'));

// { file, path, size, kind, listed (the number of entries Tobek lists), countOnly, entries:
// [{ name, position, length, variant, width, height, depth, rgbaOffset, palette? }] }: entries
// is empty for a pack of which only the number of entries is recorded (countOnly: the 50,000-
// entry pack), and the palette, [[red, green, blue, word], ...], is there for the entries of
// files of a few entries.
export function fixture(name) {
  const found = expected.files.find((file) => file.file === name);
  if (!found) throw new Error(`no fixture ${name}`);
  return { ...found, path: join(FIXTURES, name) };
}

// Every fixture with all its entries recorded.
export const allFixtures = () => expected.files.filter((file) => !file.countOnly).map((file) => fixture(file.file));

export function fixtureBytes(name) {
  return readFileSync(join(FIXTURES, name));
}

// The listing as KVR.open reports it: the entries without the place of their pixels (nor the
// palettes and indexes written for the Python package's tests).
export function listingOf(found) {
  return found.entries.map(({ rgbaOffset, indexOffset, palette, ...entry }) => entry);
}

// The native decode of entry `index`: RGBA, top row first.
export function expectedPixels(found, index) {
  const entry = found.entries[index];
  const all = readFileSync(`${found.path}.rgba`);
  return all.subarray(entry.rgbaOffset, entry.rgbaOffset + entry.width * entry.height * 4);
}
