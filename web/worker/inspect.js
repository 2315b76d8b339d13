// What a file holds, found as a viewer finds it: a pack when Tobek's IsSupported takes the head
// of the file, else a picture when Meran's does; a pack listed by Tobek, every entry measured
// and decoded by Meran from the file at the entry's position (so pictures too small to be read
// from memory decode as well). A file that Meran takes for a picture is still a pack when more
// bytes follow that picture and the walk of a pack finds another picture's header among them:
// Tobek's look into the head of the file misses the second picture of a pack whose first one is
// long, when the file ends inside that second picture.

// How much of the head of a file IsSupported is given, zero-filled past the end of the file:
// enough for the furthest look into the head of either plug-in.
const HEAD_LENGTH = 2048;

const MESSAGES = Object.freeze({
  notKvr: 'not a KVR picture or pack',
  packCut: 'the pack ends inside a picture',
  packEmpty: 'no picture found in the pack',
  pictureCut: 'the file ends inside the picture',
  unreadable: 'the picture could not be read',
});

function headOf(bytes, position, length) {
  const head = new Uint8Array(length);
  head.set(bytes.subarray(position, position + length));
  return head;
}

// One file in both modules' file systems under one path, for as long as it is studied. A file
// shorter than Meran's header test goes in with zeros after it up to that length, as the kvr
// tool hands such a picture over; `bytes` stays the file as it is, and only what the file holds
// is ever measured or decoded.
class StoredFile {
  constructor(plugins, path, bytes) {
    this.plugins = plugins;
    this.path = path;
    this.bytes = bytes;
    const stored = bytes.length < HEADER_PROBE ? headOf(bytes, 0, HEADER_PROBE) : bytes;
    plugins.tobek.putFile(path, stored);
    plugins.meran.putFile(path, stored);
  }

  remove() {
    this.plugins.tobek.removeFile(this.path);
    this.plugins.meran.removeFile(this.path);
  }
}

// The first place after byte `end` where the walk of a pack would look and Meran takes the bytes
// there (zeros past the end of the file) for a picture's header: { position, length } with the
// length that header gives, or null.
function pictureHeaderAfter(file, end) {
  for (const at of kvrNextPictureCandidates(end)) {
    if (at >= file.bytes.length) continue;
    const head = headOf(file.bytes, at, HEADER_PROBE);
    if (file.plugins.meran.isSupported(file.path, head)) return { position: at, length: kvrPictureLength(head, 0) };
  }
  return null;
}

// "pack", "picture" or "unknown", by the rule above.
function kindOf(file) {
  const head = headOf(file.bytes, 0, HEAD_LENGTH);
  if (file.plugins.tobek.isSupported(file.path, head)) return 'pack';
  if (!file.plugins.meran.isSupported(file.path, head)) return 'unknown';
  const length = kvrPictureLength(file.bytes, 0);
  return length !== null && length < file.bytes.length && pictureHeaderAfter(file, length) ? 'pack' : 'picture';
}

// { kind, entries: [{ name, position, length, variant, width, height, depth }], message }.
// `progress(done, total)` is told how far the measuring of a pack's entries has come.
function inspectFile(file, name, progress) {
  const kind = kindOf(file);
  if (kind === 'pack') return inspectPack(file, progress);
  if (kind === 'picture') return inspectPicture(file, name);
  return { kind, entries: [], message: MESSAGES.notKvr };
}

function describe(file, entry, info) {
  const variant = kvrVariantAt(file.bytes, entry.position);
  return {
    name: entry.name,
    position: entry.position,
    length: entry.length,
    variant: variant && variant.name,
    width: info.width,
    height: info.height,
    depth: info.depth,
  };
}

// A picture file: its one entry is the picture at 0, as long as its header says; bytes after
// it are the file's, not the picture's.
function inspectPicture(file, name) {
  const length = kvrPictureLength(file.bytes, 0);
  const fits = length !== null && length <= file.bytes.length;
  const info = fits ? file.plugins.meran.pictureInfo(file.path, 0) : { rc: -1 };
  if (info.rc !== 0) return { kind: 'picture', entries: [], message: fits ? MESSAGES.unreadable : MESSAGES.pictureCut };
  return { kind: 'picture', entries: [describe(file, { name, position: 0, length }, info)], message: null };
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

// True when the walk finds a picture's header after byte `end` (where the listing stopped) but
// the file ends before that picture does.
function endsInsidePicture(file, end) {
  const next = pictureHeaderAfter(file, end);
  return next !== null && next.position + next.length > file.bytes.length;
}

// The pixels of the entry at `index` of `entries` (as inspectFile lists them, or at least with
// their positions): { width, height, depth, rgba, indexes, colours } (see bitmapPixels).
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
  const kind = kindOf(file);
  if (kind === 'pack') return file.plugins.tobek.archiveInfo(file.path).entries;
  if (kind === 'picture') return inspectPicture(file, '').entries;
  return [];
}
