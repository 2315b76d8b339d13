// The worker's side of the page: requests { id, op, args } in, answers { id, ok, result | error }
// out, and { id, progress } on the way for long reads. Requests are served in the order they
// arrive; the page may send many at once.

const loaded = KvrModule.create();

// Files the page keeps open for its grid and viewer, by the page's key.
const sessions = new Map();

// Runs `work(file)` on a file that lives only for this request.
function withFile(kvr, bytes, work) {
  const file = new StoredFile(kvr, bytes);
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
  open(kvr, { bytes, name }) {
    return [withFile(kvr, bytes, (file) => inspectFile(file, name, () => {})), []];
  },

  decode(kvr, { bytes, index }) {
    const { width, height, rgba } = withFile(kvr, bytes, (file) =>
      decodeRgba(file, inspectFile(file, '', () => {}).entries, index));
    return [{ width, height, rgba }, [rgba.buffer]];
  },

  load(kvr, { key, bytes, name }, progress) {
    const file = new StoredFile(kvr, bytes);
    try {
      const inspected = inspectFile(file, name, progress);
      sessions.set(key, { file, inspected });
      return [inspected, []];
    } catch (error) {
      file.remove();
      throw error;
    }
  },

  unload(kvr, { key }) {
    const open = sessions.get(key);
    if (open) open.file.remove();
    sessions.delete(key);
    return [null, []];
  },

  // An entry for the viewer: { width, height, depth, rgba }, and for 4- and 8-bit pictures the
  // palette index of each pixel (indexes), the palette's colours (red, green, blue each) and the
  // file's colour word of each palette entry (words); null for direct colour.
  picture(kvr, { key, index }) {
    const { file, inspected } = session(key);
    const { width, height, depth, rgba, indexes, colours } = decodeEntry(file, inspected.entries, index);
    const words = indexes ? paletteWords(file, inspected.entries, index) : null;
    const transfer = indexes ? [rgba.buffer, indexes.buffer, colours.buffer] : [rgba.buffer];
    return [{ width, height, depth, rgba, indexes, colours, words }, transfer];
  },

  // Thumbnails of several entries at once, each scaled into the box; an entry that does not
  // decode answers its error instead.
  thumbnails(kvr, { key, indices, box }) {
    const { file, inspected } = session(key);
    const thumbs = indices.map((index) => {
      try {
        const picture = decodeRgba(file, inspected.entries, index);
        return { index, ...thumbnail(picture.rgba, picture.width, picture.height, box) };
      } catch (error) {
        return { index, error: error.message };
      }
    });
    return [thumbs, thumbs.filter((t) => t.rgba).map((t) => t.rgba.buffer)];
  },

  png(kvr, { key, index }) {
    const { file, inspected } = session(key);
    const png = encodePicturePng(decodeEntry(file, inspected.entries, index));
    return [png, [png.buffer]];
  },

  // The PNG files of several entries at once: [{ index, png } or { index, error }].
  pngs(kvr, { key, indices }) {
    const { file, inspected } = session(key);
    const files = indices.map((index) => entryPng(file, inspected.entries, index));
    return [files, files.filter((f) => f.png).map((f) => f.png.buffer)];
  },

  // What the engine holds between calls: blocks of the module's memory not given back, packs
  // open in it, and the files the page keeps.
  stats(kvr) {
    return [{ ...kvr.counts(), openSessions: sessions.size }, []];
  },
};

self.onmessage = async (event) => {
  const { id, op, args } = event.data;
  try {
    const kvr = await loaded;
    const operation = operations[op];
    if (!operation) throw new Error(`no operation ${op}`);
    const progress = (done, total) => self.postMessage({ id, progress: { done, total } });
    const [result, transfer] = await operation(kvr, args || {}, progress);
    self.postMessage({ id, ok: true, result }, transfer);
  } catch (error) {
    self.postMessage({ id, ok: false, error: { name: error.name || 'Error', message: String(error.message || error) } });
  }
};
