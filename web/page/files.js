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

function saveBlob(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = element('a', { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

let nextFileKey = 1;

// One chosen file on the page.
class FileSection {
  constructor(file) {
    this.file = file;
    this.key = nextFileKey++;
    this.inspected = null;
    this.name = element('h2', { className: 'file-name', textContent: file.name });
    this.summary = element('p', { className: 'file-summary', textContent: 'reading…' });
    this.message = element('p', { className: 'message', hidden: true });
    this.head = element('div', { className: 'file-head' }, [this.name, this.summary, this.message]);
    this.progress = element('progress', { className: 'file-progress', max: 1, value: 0 });
    this.progress.setAttribute('aria-label', `Reading ${file.name}`);
    this.node = element('section', { className: 'file' }, [this.head, this.progress]);
    this.node.setAttribute('aria-label', file.name);
  }

  showProgress(done, total, label) {
    this.progress.hidden = false;
    this.progress.max = Math.max(1, total);
    this.progress.value = done;
    this.progress.setAttribute('aria-label', `${label} ${this.file.name}`);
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
    this.progress.hidden = true;
    const { kind, entries, message } = this.inspected;
    this.node.dataset.kind = kind;
    this.summary.textContent = summaryOf(kind, entries);
    this.showMessage(message);
    return this.inspected;
  }

  unload() {
    kvrEngine.request('unload', { key: this.key }).catch(() => {});
  }
}

function summaryOf(kind, entries) {
  if (kind === 'pack') return `pack of ${entries.length.toLocaleString('en')} ${entries.length === 1 ? 'picture' : 'pictures'}`;
  if (kind === 'picture' && entries.length === 1) {
    const [entry] = entries;
    return `picture, ${entry.width} × ${entry.height}, ${entry.variant}`;
  }
  return kind === 'picture' ? 'picture' : '';
}
