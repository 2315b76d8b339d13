// Files the user chose: read from disk, handed to the engine to keep, and shown as a section
// with the file's name, what it holds, any error in words, and its grid.
'use strict';

// Reads a File into a Uint8Array, telling `onProgress(loaded, total)` on the way.
function readFileBytes(file, onProgress) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onprogress = (event) => { if (event.lengthComputable) onProgress(event.loaded, event.total); };
    reader.onload = () => resolve(new Uint8Array(reader.result));
    reader.onerror = () => reject(new Error('the file could not be read from disk'));
    reader.readAsArrayBuffer(file);
  });
}

function element(tag, properties = {}, children = []) {
  const node = Object.assign(document.createElement(tag), properties);
  for (const child of children) node.append(child);
  return node;
}

// A name without its extension ("mixed.kvr" -> "mixed", "000.KVR" -> "000").
function stem(name) {
  return name.replace(/\.[^.]*$/, '') || name;
}

// Saves `blob` under `name`, with the name's bidirectional controls written out.
function saveBlob(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = element('a', { href: url, download: plainName(name) });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

const count = (n) => n.toLocaleString('en');

let nextFileKey = 1;

// One chosen file on the page.
class FileSection {
  constructor(file) {
    this.file = file;
    this.key = nextFileKey++;
    this.inspected = null;
    this.name = element('h2', { className: 'file-name' }, [nameNode(file.name)]);
    this.summary = element('p', { className: 'file-summary', textContent: 'reading…' });
    this.message = element('p', { className: 'message', hidden: true });
    this.head = element('div', { className: 'file-head' }, [this.name, this.summary, this.message]);
    this.bar = element('progress', { max: 1, value: 0 });
    this.count = element('span', { className: 'progress-count' });
    this.cancel = element('button', { type: 'button', className: 'cancel', textContent: 'Cancel', hidden: true });
    this.progress = element('div', { className: 'file-progress' }, [this.bar, this.count, this.cancel]);
    this.node = element('section', { className: 'file' }, [this.head, this.progress]);
    this.node.setAttribute('aria-label', plainName(file.name));
  }

  // Shows `done` of `total` ("Packing: 1,316 of 10,000"); with `onCancel`, a Cancel button too.
  showProgress(done, total, label, onCancel = null) {
    this.progress.hidden = false;
    this.bar.max = Math.max(1, total);
    this.bar.value = done;
    this.bar.setAttribute('aria-label', `${label} ${plainName(this.file.name)}`);
    this.count.textContent = `${label}: ${count(done)} of ${count(total)}`;
    this.cancel.hidden = !onCancel;
    this.cancel.onclick = onCancel;
  }

  hideProgress() {
    this.progress.hidden = true;
    this.cancel.hidden = true;
    this.cancel.onclick = null;
  }

  showMessage(text) {
    this.message.textContent = text;
    this.message.hidden = !text;
  }

  // Reads the file and has the engine keep it; the engine's account of it.
  async load() {
    try {
      const bytes = await readFileBytes(this.file, (done, total) => this.showProgress(done, total, 'Reading'));
      this.inspected = await kvrEngine.request('load', { key: this.key, bytes, name: this.file.name }, {
        transfer: [bytes.buffer],
        onProgress: (done, total) => this.showProgress(done, total, 'Listing'),
      });
    } catch (error) {
      this.inspected = { kind: 'unknown', entries: [], message: error.message };
    }
    this.hideProgress();
    const { kind, entries, message } = this.inspected;
    this.node.dataset.kind = kind;
    this.summary.textContent = summaryOf(kind, entries, this.file.size);
    this.showMessage(message);
    return this.inspected;
  }

  unload() {
    kvrEngine.request('unload', { key: this.key }).catch(() => {});
  }
}

// Bytes of the file after the end of a picture file's picture: none for a pack.
function bytesAfter(kind, entries, fileSize) {
  if (kind !== 'picture' || entries.length !== 1) return 0;
  return fileSize - entries[0].position - entries[0].length;
}

function summaryOf(kind, entries, fileSize) {
  if (kind === 'pack') return `pack of ${count(entries.length)} ${entries.length === 1 ? 'picture' : 'pictures'}`;
  if (kind === 'picture' && entries.length === 1) {
    const [entry] = entries;
    const after = bytesAfter(kind, entries, fileSize);
    const more = after > 0 ? `; the file holds ${count(after)} more ${after === 1 ? 'byte' : 'bytes'} after it` : '';
    return `picture, ${entry.width} × ${entry.height}, ${entry.variant}${more}`;
  }
  return kind === 'picture' ? 'picture' : '';
}
