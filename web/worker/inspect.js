// What a file holds, found as a viewer finds it: a pack when Tobek's IsSupported takes the head
// of the file, else a picture when Meran's does; a pack listed by Tobek, every entry measured
// and decoded by Meran from the file at the entry's position (so pictures too small to be read
// from memory decode as well).

// How much of the head of a file IsSupported is given, zero-filled past the end of the file:
// enough for the furthest look into the head of either plug-in.
const HEAD_LENGTH = 2048;
// The least a picture file must hold for Meran to read its header.
const HEADER_PROBE = 16;

const MESSAGES = Object.freeze({
  notKvr: 'not a KVR picture or pack',
  packCut: 'the pack ends inside a picture',
  packEmpty: 'no picture found in the pack',
  pictureCut: 'the file ends inside the picture',
  pictureShort: 'too short to be read: a picture file holds at least 16 bytes',
  unreadable: 'the picture could not be read',
});

// The leading bytes of each header variant; the plug-ins report depth, not variant.
const VARIANT_SIGNATURES = [
  ['PP', [0x50, 0x50]],
  ['DC', [0x44, 0x43]],
  ['pp', [0x70, 0x70]],
  ['long8', [0x00, 0x01, 0x01, 0x00]],
  ['long4', [0x00, 0x00, 0x00, 0x10]],
];

function variantAt(bytes, position) {
  for (const [name, signature] of VARIANT_SIGNATURES) {
    if (signature.every((byte, i) => bytes[position + i] === byte)) return name;
  }
  return null;
}

function headOf(bytes, position, length) {
  const head = new Uint8Array(length);
  head.set(bytes.subarray(position, position + length));
  return head;
}

// One file in both modules' file systems under one path, for as long as it is studied.
class StoredFile {
  constructor(plugins, path, bytes) {
    this.plugins = plugins;
    this.path = path;
    this.bytes = bytes;
    plugins.tobek.putFile(path, bytes);
    plugins.meran.putFile(path, bytes);
  }

  remove() {
    this.plugins.tobek.removeFile(this.path);
    this.plugins.meran.removeFile(this.path);
  }
}

// { kind, entries: [{ name, position, length, variant, width, height, depth }], message }.
// `progress(done, total)` is told how far the measuring of a pack's entries has come.
function inspectFile(file, name, progress) {
  const { tobek, meran } = file.plugins;
  const head = headOf(file.bytes, 0, HEAD_LENGTH);
  if (tobek.isSupported(file.path, head)) return inspectPack(file, progress);
  if (meran.isSupported(file.path, head)) return inspectPicture(file, name);
  return { kind: 'unknown', entries: [], message: MESSAGES.notKvr };
}

function describe(file, entry, info) {
  return {
    name: entry.name,
    position: entry.position,
    length: entry.length,
    variant: variantAt(file.bytes, entry.position),
    width: info.width,
    height: info.height,
    depth: info.depth,
  };
}

function inspectPicture(file, name) {
  const info = file.plugins.meran.pictureInfo(file.path, 0);
  if (info.rc !== 0) {
    const message = file.bytes.length < HEADER_PROBE ? MESSAGES.pictureShort
      : info.rc === 3 ? MESSAGES.pictureCut : MESSAGES.unreadable;
    return { kind: 'picture', entries: [], message };
  }
  const entry = describe(file, { name, position: 0, length: file.bytes.length }, info);
  return { kind: 'picture', entries: [entry], message: null };
}

const PROGRESS_STEP = 256;

function inspectPack(file, progress) {
  const listing = file.plugins.tobek.archiveInfo(file.path);
  const entries = [];
  let message = null;
  for (const entry of listing.entries) {
    if (entries.length % PROGRESS_STEP === 0) progress(entries.length, listing.entries.length);
    const info = file.plugins.meran.pictureInfo(file.path, entry.position);
    if (info.rc !== 0) {
      message = MESSAGES.unreadable;
      break;
    }
    entries.push(describe(file, entry, info));
  }
  progress(entries.length, listing.entries.length);
  const last = entries[entries.length - 1];
  if (endsInsidePicture(file, last ? last.position + last.length : 0)) message = MESSAGES.packCut;
  else if (entries.length === 0) message = message || MESSAGES.packEmpty;
  return { kind: 'pack', entries, message };
}

// True when a picture header begins in the 16 bytes from `from` (where the listing stopped)
// but no whole picture lies there: the file ends inside that picture.
function endsInsidePicture(file, from) {
  const { tobek, meran } = file.plugins;
  for (let at = from; at < from + HEADER_PROBE && at + HEADER_PROBE <= file.bytes.length; at++) {
    if (meran.isSupported(file.path, headOf(file.bytes, at, HEADER_PROBE)) && !tobek.extracts(file.path, at)) {
      return true;
    }
  }
  return false;
}

// The pixels of the entry at `index` of `entries` (as inspectFile lists them, or at least with
// their positions): { width, height, rgba }.
function decodeEntry(file, entries, index) {
  const entry = entries[index];
  if (!entry) throw new RangeError(`no entry ${index}: the file holds ${entries.length}`);
  const picture = file.plugins.meran.picture(file.path, entry.position);
  if (picture.rc !== 0) throw new Error(`${MESSAGES.unreadable} (result ${picture.rc})`);
  return picture;
}

// Where the entries of a file lie, as inspectFile would list them but without measuring each:
// a pack's listing, a readable picture's one entry at 0, or none.
function locateEntries(file) {
  const { tobek, meran } = file.plugins;
  const head = headOf(file.bytes, 0, HEAD_LENGTH);
  if (tobek.isSupported(file.path, head)) return tobek.archiveInfo(file.path).entries;
  if (meran.isSupported(file.path, head) && meran.pictureInfo(file.path, 0).rc === 0) return [{ position: 0 }];
  return [];
}
