// One plug-in compiled to WebAssembly, called as a viewer calls it: arguments in the module's
// memory, files in its in-memory file system, blocks it hands over read and freed through the
// block operations its platform layer offers the host.

// The flag word's input kind, in its low bits: a file.
const FILE_INPUT = 0x0000;

class PluginModule {
  constructor(label, module) {
    this.label = label;
    this.module = module;  // emscripten puts the exports on it as _Name
    checkRecordLayout(label, (name) => this.call((m) => m._KvrRecordLayout(this.cString(name))));
  }

  static async create(label, factory) {
    const module = await factory({
      print: (text) => console.log(`${label}: ${text}`),
      printErr: (text) => console.warn(`${label}: ${text}`),
    });
    return new this(label, module);
  }

  // Runs `work(module)` with a scratch area; every block taken with alloc() is freed afterwards.
  call(work) {
    const taken = [];
    this.alloc = (size) => {
      const address = this.module._malloc(Math.max(1, size));
      if (address === 0) throw new Error(`${this.label}: out of memory`);
      taken.push(address);
      return address;
    };
    try {
      return work(this.module);
    } finally {
      for (const address of taken) this.module._free(address);
      this.alloc = null;
    }
  }

  // The module's memory; read anew after every call, since the memory may have grown.
  get heap() { return this.module.HEAPU8; }

  // A zero-terminated copy of an ASCII string (paths, names) in scratch memory.
  cString(text) {
    const address = this.alloc(text.length + 1);
    for (let i = 0; i < text.length; i++) this.heap[address + i] = text.charCodeAt(i) & 0xff;
    this.heap[address + text.length] = 0;
    return address;
  }

  // A copy of `bytes` in scratch memory.
  copyIn(bytes) {
    const address = this.alloc(bytes.length);
    this.heap.set(bytes, address);
    return address;
  }

  // A scratch record of `size` zero bytes.
  record(size) {
    const address = this.alloc(size);
    this.heap.fill(0, address, address + size);
    return address;
  }

  // The address of a head buffer: IsSupported tells an address from a file handle by bits above
  // bit 15, so an address below 0x10000 could not be passed.
  headAddress(head) {
    const address = this.copyIn(head);
    if (address < 0x10000) throw new Error(`${this.label}: a buffer address low enough to pass for a handle`);
    return address;
  }

  u32(address) { return new DataView(this.heap.buffer).getUint32(address, true); }
  i32(address) { return new DataView(this.heap.buffer).getInt32(address, true); }
  i16(address) { return new DataView(this.heap.buffer).getInt16(address, true); }

  text(address, limit) {
    let out = '';
    for (let i = 0; i < limit && this.heap[address + i] !== 0; i++) out += String.fromCharCode(this.heap[address + i]);
    return out;
  }

  // The bytes of a block the plug-in handed over (its handle at `variable`); the block is freed.
  takeBlock(variable) {
    const handle = this.u32(variable);
    const m = this.module;
    const address = m._PlatformHostLock(handle);
    const copy = this.heap.slice(address, address + m._PlatformHostSize(handle));
    m._PlatformHostUnlock(handle);
    m._PlatformHostFree(handle);
    return copy;
  }

  // Puts `bytes` into the file system at `path`. The file system keeps the array itself rather
  // than a copy, so the modules of one worker can share it; nothing writes to it.
  putFile(path, bytes) {
    const directory = path.slice(0, path.lastIndexOf('/'));
    if (directory && !this.module.FS.analyzePath(directory).exists) this.module.FS.mkdir(directory);
    this.module.FS.writeFile(path, bytes, { canOwn: true });
  }

  removeFile(path) { this.module.FS.unlink(path); }

  // Blocks still held for the host and files the layer has open: both 0 between calls.
  counts() {
    return { liveBlocks: this.module._PlatformHostLiveBlocks(), openFiles: this.module._PlatformHostOpenFiles() };
  }

  isSupported(path, head) {
    return this.call((m) => m._IsSupported(this.cString(path), this.headAddress(head))) === 1;
  }
}

// Tobek: packs.
class TobekModule extends PluginModule {
  // The listing of the pack file at `path`: { rc, entries: [{ name, position, length }] }.
  archiveInfo(path) {
    return this.call((m) => {
      const list = this.record(RECORD_LAYOUT.pointer);
      const rc = m._GetArchiveInfo(this.cString(path), 0, FILE_INPUT, list);
      if (rc !== 0) return { rc, entries: [] };
      const records = this.takeBlock(list);
      const view = new DataView(records.buffer);
      const size = RECORD_LAYOUT['fileInfo.size'];
      const entries = [];
      for (let at = 0; at + size <= records.length; at += size) {
        let name = '';
        for (let i = 0; i < FILE_INFO_NAME_BYTES; i++) {
          const byte = records[at + RECORD_LAYOUT['fileInfo.filename'] + i];
          if (byte === 0) break;
          name += String.fromCharCode(byte);
        }
        entries.push({
          name,
          position: view.getUint32(at + RECORD_LAYOUT['fileInfo.position'], true),
          length: view.getUint32(at + RECORD_LAYOUT['fileInfo.compsize'], true),
        });
      }
      return { rc, entries };
    });
  }
}

// Meran: pictures.
class MeranModule extends PluginModule {
  // Width, height and depth of the picture at `position` of the file: { rc, width, height, depth }.
  pictureInfo(path, position) {
    return this.call((m) => {
      const info = this.record(RECORD_LAYOUT['PictureInfo.size']);
      const rc = m._GetPictureInfo(this.cString(path), position, FILE_INPUT, info);
      if (rc !== 0) return { rc };
      return {
        rc,
        width: this.i32(info + RECORD_LAYOUT['PictureInfo.width']),
        height: this.i32(info + RECORD_LAYOUT['PictureInfo.height']),
        depth: this.i16(info + RECORD_LAYOUT['PictureInfo.colorDepth']),
      };
    });
  }

  // The picture at `position` of the file decoded: { rc } and, when rc is 0, bitmapPixels' fields.
  picture(path, position) {
    return this.call((m) => {
      const info = this.record(RECORD_LAYOUT.pointer);
      const bits = this.record(RECORD_LAYOUT.pointer);
      const rc = m._GetPicture(this.cString(path), position, FILE_INPUT, info, bits, 0, 0);
      if (rc !== 0) return { rc };
      const infoBytes = this.takeBlock(info);
      return { rc, ...bitmapPixels(infoBytes, this.takeBlock(bits)) };
    });
  }
}
