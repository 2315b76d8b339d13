// File and entry names shown as what they are. A name comes from whoever made the file, and the
// characters that reorder text (the bidirectional controls) can make "holiday\u202Egpj.kvr" read
// as "holidayrvk.jpg": every name is shown isolated from the text around it (<bdi>), with each
// such control written out as its code point.
'use strict';

const BIDI_CONTROLS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/g;

const codePoint = (character) => `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;

// The name as plain text with each control written out ("holiday[U+202E]gpj.kvr"): for
// attributes, titles and the names of saved files.
function plainName(name) {
  return name.replace(BIDI_CONTROLS, (character) => `[${codePoint(character)}]`);
}

// The name as a <bdi>, each control in it shown as a marked code point.
function nameNode(name) {
  const bdi = document.createElement('bdi');
  let at = 0;
  for (const match of name.matchAll(BIDI_CONTROLS)) {
    bdi.append(name.slice(at, match.index));
    const mark = element('span', { className: 'control-mark', textContent: codePoint(match[0]) });
    mark.title = 'a character that reorders text, shown as its code point';
    bdi.append(mark);
    at = match.index + match[0].length;
  }
  bdi.append(name.slice(at));
  return bdi;
}
