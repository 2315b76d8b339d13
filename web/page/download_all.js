// "Download all (ZIP)": every picture of a pack as a PNG file, written by the engine (indexed
// with the picture's palette for 4- and 8-bit pictures, RGB for direct colour) and stored in the
// ZIP as it is, since a PNG is compressed already. Its progress counts the pictures, and it can
// be cancelled; a cancelled one, or one whose pack other files replace, saves nothing and says so.
'use strict';

// Pictures asked of the engine in one request.
const PNG_BATCH = 64;

class PackDownload {
  // `say(text)` tells the user what became of it once the pack's section has left the page.
  constructor(section, say) {
    this.section = section;
    this.say = say;
    this.cancelled = false;
  }

  cancel() {
    this.cancelled = true;
  }

  async run() {
    const { section } = this;
    const cancelled = `Download all of ${plainName(section.file.name)} was cancelled: nothing was saved`;
    try {
      const packed = await this.pack();
      if (!packed) {
        this.tell(cancelled);
        return;
      }
      saveBlob(packed.zip, `${stem(section.file.name)}.zip`);
      const { length } = section.inspected.entries;
      section.showMessage(packed.failed ? `${count(packed.failed)} of ${count(length)} pictures could not be decoded and were left out` : section.inspected.message);
    } catch (error) {
      // A pack closed while it was being packed answers no more requests.
      this.tell(this.cancelled ? cancelled : `the ZIP could not be made: ${error.message}`);
    } finally {
      section.hideProgress();
    }
  }

  // { zip: the ZIP as a Blob, failed: pictures left out }, or null once cancelled.
  async pack() {
    const { section } = this;
    const { entries } = section.inspected;
    const chunks = [];
    let zipError = null;
    const zip = new fflate.Zip((error, data) => {
      if (error) zipError = error;
      else chunks.push(data);
    });
    let failed = 0;
    let ended = false;
    try {
      for (let at = 0; at < entries.length; at += PNG_BATCH) {
        section.showProgress(at, entries.length, 'Packing', () => this.cancel());
        const indices = Array.from({ length: Math.min(PNG_BATCH, entries.length - at) }, (_, k) => at + k);
        const files = await kvrEngine.request('pngs', { key: section.key, indices });
        if (this.cancelled) return null;
        for (const { index, png } of files) {
          if (!png) {
            failed++;
            continue;
          }
          const member = new fflate.ZipPassThrough(`${stem(entries[index].name)}.png`);
          zip.add(member);
          member.push(png, true);
        }
        if (zipError) throw zipError;
      }
      zip.end();
      ended = true;
      if (zipError) throw zipError;
      return { zip: new Blob(chunks, { type: 'application/zip' }), failed };
    } finally {
      if (!ended) zip.terminate();
    }
  }

  tell(text) {
    if (this.section.node.isConnected) this.section.showMessage(text);
    else this.say(text);
  }
}
