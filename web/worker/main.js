// The worker's side of the page: requests { id, op, args } in, answers { id, ok, result | error }
// out, and { id, progress } on the way for long reads. Requests are served in the order they
// arrive; the page may send many at once.

const loaded = (async () => ({
  tobek: await TobekModule.create('Tobek', createTobekModule),
  meran: await MeranModule.create('Meran', createMeranModule),
}))();

// Files the page keeps open for its grid and viewer, by the page's key.
const sessions = new Map();
let nextFileNumber = 0;

function store(modules, bytes) {
  return new StoredFile(modules, `/kvr/file${nextFileNumber++}`, bytes);
}

// Runs `work(file)` on a file that lives only for this request.
function withFile(modules, bytes, work) {
  const file = store(modules, bytes);
  try {
    return work(file);
  } finally {
    file.remove();
  }
}

function session(key) {
  const open = sessions.get(key);
  if (!open) throw new Error(`no open file ${key}`);
  return open;
}

// The PNG file of an entry, or the reason it has none: { index, png } or { index, error }.
function entryPng(file, entries, index) {
  try {
    return { index, png: encodePicturePng(decodeEntry(file, entries, index)) };
  } catch (error) {
    return { index, error: error.message };
  }
}

// Each operation answers [result, transfer list].
const operations = {
  open(modules, { bytes, name }) {
    return [withFile(modules, bytes, (file) => inspectFile(file, name, () => {})), []];
  },

  decode(modules, { bytes, index }) {
    const { width, height, rgba } = withFile(modules, bytes, (file) => decodeEntry(file, locateEntries(file), index));
    return [{ width, height, rgba }, [rgba.buffer]];
  },

  load(modules, { key, bytes, name }, progress) {
    const file = store(modules, bytes);
    const inspected = inspectFile(file, name, progress);
    sessions.set(key, { file, inspected });
    return [inspected, []];
  },

  unload(modules, { key }) {
    const open = sessions.get(key);
    if (open) open.file.remove();
    sessions.delete(key);
    return [null, []];
  },

  // An entry for the viewer: { width, height, depth, rgba }, and for 4- and 8-bit pictures the
  // palette index of each pixel (indexes), the palette's colours (red, green, blue each) and the
  // file's colour word of each palette entry (words); null for direct colour.
  picture(modules, { key, index }) {
    const { file, inspected } = session(key);
    const { width, height, depth, rgba, indexes, colours } = decodeEntry(file, inspected.entries, index);
    const words = indexes ? kvrPaletteWords(file.bytes, inspected.entries[index].position) : null;
    const transfer = indexes ? [rgba.buffer, indexes.buffer, colours.buffer] : [rgba.buffer];
    return [{ width, height, depth, rgba, indexes, colours, words }, transfer];
  },

  // Thumbnails of several entries at once, each scaled into the box; an entry that does not
  // decode answers its error instead.
  thumbnails(modules, { key, indices, box }) {
    const { file, inspected } = session(key);
    const thumbs = indices.map((index) => {
      try {
        const picture = decodeEntry(file, inspected.entries, index);
        return { index, ...thumbnail(picture.rgba, picture.width, picture.height, box) };
      } catch (error) {
        return { index, error: error.message };
      }
    });
    return [thumbs, thumbs.filter((t) => t.rgba).map((t) => t.rgba.buffer)];
  },

  png(modules, { key, index }) {
    const { file, inspected } = session(key);
    const png = encodePicturePng(decodeEntry(file, inspected.entries, index));
    return [png, [png.buffer]];
  },

  // The PNG files of several entries at once: [{ index, png } or { index, error }].
  pngs(modules, { key, indices }) {
    const { file, inspected } = session(key);
    const files = indices.map((index) => entryPng(file, inspected.entries, index));
    return [files, files.filter((f) => f.png).map((f) => f.png.buffer)];
  },

  stats(modules) {
    return [{ tobek: modules.tobek.counts(), meran: modules.meran.counts(), openSessions: sessions.size }, []];
  },
};

self.onmessage = async (event) => {
  const { id, op, args } = event.data;
  try {
    const modules = await loaded;
    const operation = operations[op];
    if (!operation) throw new Error(`no operation ${op}`);
    const progress = (done, total) => self.postMessage({ id, progress: { done, total } });
    const [result, transfer] = await operation(modules, args || {}, progress);
    self.postMessage({ id, ok: true, result }, transfer);
  } catch (error) {
    self.postMessage({ id, ok: false, error: { name: error.name || 'Error', message: String(error.message || error) } });
  }
};
