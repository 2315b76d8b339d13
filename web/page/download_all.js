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
    const { entries } = section.inspected;
    const chunks = [];
    let zipError = null;
    const zip = new fflate.Zip((error, data) => {
      if (error) zipError = error;
      else chunks.push(data);
    });
    let failed = 0;
    try {
      for (let at = 0; at < entries.length && !this.cancelled; at += PNG_BATCH) {
        section.showProgress(at, entries.length, 'Packing', () => this.cancel());
        const indices = Array.from({ length: Math.min(PNG_BATCH, entries.length - at) }, (_, k) => at + k);
        const files = await kvrEngine.request('pngs', { key: section.key, indices });
        if (this.cancelled) break;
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
      if (this.cancelled) {
        zip.terminate();
        this.tell(`Download all of ${plainName(section.file.name)} was cancelled: nothing was saved`);
        return;
      }
      zip.end();
      if (zipError) throw zipError;
      saveBlob(new Blob(chunks, { type: 'application/zip' }), `${stem(section.file.name)}.zip`);
      section.showMessage(failed ? `${count(failed)} of ${count(entries.length)} pictures could not be decoded and were left out` : section.inspected.message);
    } catch (error) {
      zip.terminate();
      // A pack closed while it was being packed answers no more requests.
      if (this.cancelled) this.tell(`Download all of ${plainName(section.file.name)} was cancelled: nothing was saved`);
      else this.tell(`the ZIP could not be made: ${error.message}`);
    } finally {
      section.hideProgress();
    }
  }

  tell(text) {
    if (this.section.node.isConnected) this.section.showMessage(text);
    else this.say(text);
  }
}
