// What a file holds, as libkvr tells it: a pack (as the archive plug-in would take it, or a
// picture that more pictures follow), a picture (as the image plug-in would take it), or
// neither; a pack's entries as the archive plug-in lists them, and whether it ends inside a
// picture; every entry's pixels as the image plug-in decodes them.

const MESSAGES = Object.freeze({
  notKvr: 'not a KVR picture or pack',
  packCut: 'the pack ends inside a picture',
  packEmpty: 'no picture found in the pack',
  pictureCut: 'the file ends inside the picture',
  unreadable: 'the picture could not be read',
});

// One file in the module's memory for as long as it is studied.
class StoredFile {
  constructor(kvr, bytes) {
    this.kvr = kvr;
    this.held = kvr.hold(bytes);
  }

  remove() { this.kvr.letGo(this.held); }
}

// { kind, entries: [{ name, position, length, variant, width, height, depth }], message }.
// `progress(done, total)` is told how far the reading of a pack's entries has come.
function inspectFile(file, name, progress) {
  const probed = file.kvr.probe(file.held);
  if (probed.kind === 'pack') {
    const { entries, cut } = file.kvr.listPack(file.held, progress);
    const message = cut.found ? MESSAGES.packCut : entries.length === 0 ? MESSAGES.packEmpty : null;
    return { kind: 'pack', entries, message };
  }
  if (probed.kind === 'picture') {
    // A picture file: its one entry is the picture at 0, as long as its header says; bytes after
    // it are the file's, not the picture's.
    if (probed.missing > 0) return { kind: 'picture', entries: [], message: MESSAGES.pictureCut };
    return { kind: 'picture', entries: [{ name, position: 0, ...probed.picture }], message: null };
  }
  return { kind: 'unknown', entries: [], message: MESSAGES.notKvr };
}

// The entry at `index` of `entries` (as inspectFile lists them), or a RangeError.
function entryAt(entries, index) {
  const entry = entries[index];
  if (!entry) throw new RangeError(`no entry ${index}: the file holds ${entries.length}`);
  return entry;
}

// libkvr's decoding of an entry in `format`, its failure said in the page's words.
function decodeIn(file, entry, format) {
  try {
    return file.kvr.decode(file.held, entry, format);
  } catch (error) {
    throw new Error(`${MESSAGES.unreadable} (${error.message})`);
  }
}

// The pixels of the entry at `index`: { width, height, rgba }, RGBA top row first, alpha 255.
function decodeRgba(file, entries, index) {
  const entry = entryAt(entries, index);
  const { pixels } = decodeIn(file, entry, KVR_LAYOUT.KVR_FORMAT_RGBA8);
  return { width: entry.width, height: entry.height, rgba: new Uint8ClampedArray(pixels.buffer) };
}

// The entry at `index` whole: { width, height, depth, rgba, indexes, colours }, and for 4- and
// 8-bit pictures the palette index of each pixel (indexes, a byte each) and the palette's
// colours (red, green, blue each of its 16 or 256 entries); both null for direct colour.
function decodeEntry(file, entries, index) {
  const entry = entryAt(entries, index);
  const { rgba } = decodeRgba(file, entries, index);
  if (entry.depth === 24) return { width: entry.width, height: entry.height, depth: 24, rgba, indexes: null, colours: null };
  const { pixels, colours } = decodeIn(file, entry, KVR_LAYOUT.KVR_FORMAT_INDEX8);
  return { width: entry.width, height: entry.height, depth: entry.depth, rgba, indexes: pixels, colours };
}

// The palette's colour words of the entry at `index`, as its bytes store them; empty for direct
// colour.
function paletteWords(file, entries, index) {
  return file.kvr.paletteWords(file.held, entryAt(entries, index));
}
