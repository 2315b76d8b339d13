// The host's records as the page reads them out of a module's memory: sizes and offsets in
// bytes, in the 32-bit layout that WebAssembly's 32-bit pointers give. The page knows them here
// and nowhere else; checkRecordLayout asks each module for every entry at start-up.
const RECORD_LAYOUT = Object.freeze({
  'pointer': 4,
  'fileInfo.size': 428,
  'fileInfo.position': 8,
  'fileInfo.compsize': 12,
  'fileInfo.filesize': 16,
  'fileInfo.filename': 224,
  'PictureInfo.size': 26,
  'PictureInfo.width': 8,
  'PictureInfo.height': 12,
  'PictureInfo.colorDepth': 20,
  'BitmapInfoHeader.size': 40,
  'BitmapInfoHeader.biWidth': 4,
  'BitmapInfoHeader.biHeight': 8,
  'BitmapInfoHeader.biBitCount': 14,
  'RgbQuad.size': 4,
});

// The longest entry name a fileInfo record holds, terminator included.
const FILE_INFO_NAME_BYTES = 200;

// Throws unless the module lays its records out as RECORD_LAYOUT says; `ask(name)` answers the
// module's own size or offset for a name.
function checkRecordLayout(label, ask) {
  const wrong = Object.entries(RECORD_LAYOUT)
    .filter(([name, value]) => ask(name) !== value)
    .map(([name, value]) => `${name} is ${ask(name)}, the page reads ${value}`);
  if (wrong.length > 0) throw new Error(`${label}: the records are laid out differently: ${wrong.join('; ')}`);
}
