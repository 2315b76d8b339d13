// libkvr compiled to WebAssembly, called as a C program calls it: arguments and records in the
// module's memory, a file's bytes copied into it once and read there in place. The worker counts
// what it takes of the module (blocks of memory, open packs) and gives all of it back.

const KIND_NAMES = Object.freeze({
  [KVR_LAYOUT.KVR_KIND_NEITHER]: 'neither',
  [KVR_LAYOUT.KVR_KIND_PICTURE]: 'picture',
  [KVR_LAYOUT.KVR_KIND_PACK]: 'pack',
});

// How often, in entries, the reading of a pack's listing reports its progress.
const PROGRESS_STEP = 256;

class KvrModule {
  constructor(module) {
    this.module = module;  // emscripten puts the exports on it as _name
    this.liveBlocks = 0;   // blocks of the module's memory taken and not yet given back
    this.openPacks = 0;
    this.variantNames = new Map();
    checkRecordLayout((name) => this.call(() => module._KvrRecordLayout(this.cString(name))));
  }

  static async create() {
    const module = await createKvrModule({
      print: (text) => console.log(`libkvr: ${text}`),
      printErr: (text) => console.warn(`libkvr: ${text}`),
    });
    return new KvrModule(module);
  }

  // A block of `size` bytes of the module's memory; give it back with release().
  take(size) {
    const address = this.module._malloc(Math.max(1, size));
    if (address === 0) throw new Error('libkvr: out of memory');
    this.liveBlocks++;
    return address;
  }

  release(address) {
    this.module._free(address);
    this.liveBlocks--;
  }

  // Runs `work(module)` with a scratch area: every block taken with scratch() is given back
  // afterwards.
  call(work) {
    const taken = [];
    this.scratch = (size) => {
      const address = this.take(size);
      taken.push(address);
      return address;
    };
    try {
      return work(this.module);
    } finally {
      for (const address of taken) this.release(address);
      this.scratch = null;
    }
  }

  // The module's memory; read anew after every call, since the memory may have grown.
  get heap() { return this.module.HEAPU8; }
  view() { return new DataView(this.heap.buffer); }

  // A zero-terminated copy of an ASCII string in scratch memory.
  cString(text) {
    const address = this.scratch(text.length + 1);
    for (let i = 0; i < text.length; i++) this.heap[address + i] = text.charCodeAt(i) & 0xff;
    this.heap[address + text.length] = 0;
    return address;
  }

  // A scratch record of `size` zero bytes.
  record(size) {
    const address = this.scratch(size);
    this.heap.fill(0, address, address + size);
    return address;
  }

  text(address, limit) {
    let out = '';
    for (let i = 0; i < limit && this.heap[address + i] !== 0; i++) out += String.fromCharCode(this.heap[address + i]);
    return out;
  }

  // Throws with libkvr's words unless `error` is KVR_OK.
  check(error, what) {
    if (error !== KVR_LAYOUT.KVR_OK) throw new Error(`${what}: ${this.text(this.module._kvr_strerror(error), 200)}`);
  }

  variantName(variant) {
    if (!this.variantNames.has(variant)) this.variantNames.set(variant, this.text(this.module._kvr_variant_name(variant), 16));
    return this.variantNames.get(variant);
  }

  // A kvr_picture_info at `address`: { variant, width, height, depth, length }.
  pictureInfo(address) {
    const view = this.view();
    const at = (field) => view.getUint32(address + KVR_LAYOUT[`kvr_picture_info.${field}`], true);
    return { variant: this.variantName(at('variant')), width: at('width'), height: at('height'), depth: at('depth'),
      length: at('length') };
  }

  // `bytes` copied into the module's memory, for as long as they are studied: { address, length }.
  hold(bytes) {
    const address = this.take(bytes.length);
    this.heap.set(bytes, address);
    return { address, length: bytes.length };
  }

  letGo(held) { this.release(held.address); }

  // kvr_probe of held bytes: { kind: "neither" | "picture" | "pack", picture, trailing, missing }.
  probe(held) {
    return this.call((m) => {
      const result = this.record(KVR_LAYOUT['kvr_probe_result.size']);
      this.check(m._kvr_probe(held.address, held.length, result), 'probe');
      const view = this.view();
      const u64 = (field) => Number(view.getBigUint64(result + KVR_LAYOUT[`kvr_probe_result.${field}`], true));
      return {
        kind: KIND_NAMES[view.getUint32(result + KVR_LAYOUT['kvr_probe_result.kind'], true)],
        picture: this.pictureInfo(result + KVR_LAYOUT['kvr_probe_result.picture']),
        trailing: u64('trailing'),
        missing: u64('missing'),
      };
    });
  }

  // The pack in held bytes: { entries: [{ name, position, length, variant, width, height, depth }],
  // cut: { found, position, needs, remains } }. `progress(done, total)` is told how far the
  // reading of the entries has come.
  listPack(held, progress) {
    return this.call((m) => {
      const out = this.record(KVR_LAYOUT.pointer);
      this.check(m._kvr_pack_open(held.address, held.length, out), 'pack');
      const pack = this.view().getUint32(out, true);
      this.openPacks++;
      try {
        const count = m._kvr_pack_count(pack);
        const record = this.record(KVR_LAYOUT['kvr_entry.size']);
        const entries = [];
        for (let index = 0; index < count; index++) {
          if (index % PROGRESS_STEP === 0) progress(index, count);
          this.check(m._kvr_pack_entry(pack, index, record), 'entry');
          const { length, ...picture } = this.pictureInfo(record + KVR_LAYOUT['kvr_entry.picture']);
          entries.push({
            name: this.text(record + KVR_LAYOUT['kvr_entry.name'], KVR_ENTRY_NAME_BYTES),
            position: this.view().getUint32(record + KVR_LAYOUT['kvr_entry.position'], true),
            length,
            ...picture,
          });
        }
        progress(count, count);
        const cut = this.record(KVR_LAYOUT['kvr_cut.size']);
        m._kvr_pack_cut(pack, cut);
        const view = this.view();
        const at = (field) => view.getUint32(cut + KVR_LAYOUT[`kvr_cut.${field}`], true);
        return { entries, cut: { found: at('found') !== 0, position: at('position'), needs: at('needs'), remains: at('remains') } };
      } finally {
        m._kvr_pack_close(pack);
        this.openPacks--;
      }
    });
  }

  // kvr_decode of the picture at `position` of held bytes, `length` long and `width` × `height`,
  // in `format` (KVR_FORMAT_RGBA8 or KVR_FORMAT_INDEX8): { pixels, colours } with the pixels,
  // top row first, and the palette's colours (red, green, blue each; empty for direct colour).
  decode(held, { position, length, width, height }, format) {
    return this.call((m) => {
      const size = width * height * (format === KVR_LAYOUT.KVR_FORMAT_RGBA8 ? 4 : 1);
      const pixels = this.scratch(size);
      const palette = this.record(KVR_LAYOUT['kvr_palette.size']);
      this.check(m._kvr_decode(held.address + position, length, format, pixels, size, 0, palette), 'decode');
      const count = this.view().getUint32(palette + KVR_LAYOUT['kvr_palette.count'], true);
      const rgb = palette + KVR_LAYOUT['kvr_palette.rgb'];
      return { pixels: this.heap.slice(pixels, pixels + size), colours: this.heap.slice(rgb, rgb + 3 * count) };
    });
  }

  // The palette of the picture at `position` of held bytes, as its bytes store it: an array of
  // colour words, empty for direct colour.
  paletteWords(held, { position, length }) {
    return this.call((m) => {
      const words = this.scratch(2 * 256);
      const count = this.scratch(4);
      this.check(m._kvr_palette_words(held.address + position, length, words, count), 'palette');
      const view = this.view();
      return Array.from({ length: view.getUint32(count, true) }, (_, index) => view.getUint16(words + 2 * index, true));
    });
  }

  // What the worker holds of the module between calls: 0 of each unless files are open.
  counts() {
    return { liveBlocks: this.liveBlocks, openPacks: this.openPacks };
  }
}
