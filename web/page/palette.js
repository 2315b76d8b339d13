// The info panel's palette and pixel readout. A 4- or 8-bit picture's palette is shown as
// swatches, each with its index, its colour as 8-bit hex (as the picture is drawn) and the
// file's 16-bit colour word it comes from; the pixel under the pointer is read out with its
// coordinates, its palette index and its colour, and its swatch is marked.
'use strict';

const hex2 = (value) => value.toString(16).toUpperCase().padStart(2, '0');
const colourHex = (bytes, at) => `#${hex2(bytes[at])}${hex2(bytes[at + 1])}${hex2(bytes[at + 2])}`;
const wordHex = (word) => `0x${word.toString(16).toUpperCase().padStart(4, '0')}`;

const paletteView = (() => {
  const section = document.getElementById('palette');
  const title = document.getElementById('palette-title');
  const list = document.getElementById('swatches');
  const readout = document.getElementById('pixel');
  const idle = readout.textContent;
  let picture = null;
  let marked = null;

  function swatch(index) {
    const colour = colourHex(picture.colours, 3 * index);
    const chip = element('span', { className: 'chip' });
    chip.style.backgroundColor = colour;
    const item = element('li', {}, [
      chip,
      element('span', { className: 'swatch-index', textContent: String(index) }),
      element('span', { className: 'swatch-colour', textContent: colour }),
      element('span', { className: 'swatch-word', textContent: wordHex(picture.words[index]) }),
    ]);
    item.dataset.index = index;
    return item;
  }

  return {
    // The picture as the engine decoded it for the viewer: { width, height, depth, rgba,
    // indexes, colours, words }.
    show(decoded) {
      picture = decoded;
      marked = null;
      readout.textContent = idle;
      section.hidden = !picture.indexes;
      if (!picture.indexes) {
        list.replaceChildren();
        return;
      }
      const entries = picture.colours.length / 3;
      title.textContent = `Palette: ${entries} colours`;
      list.replaceChildren(...Array.from({ length: entries }, (_, index) => swatch(index)));
    },

    // The pixel at (x, y) of the picture, or none (null).
    point(x, y) {
      if (marked) marked.classList.remove('current');
      marked = null;
      if (!picture || x === null) {
        readout.textContent = idle;
        return;
      }
      const at = y * picture.width + x;
      const colour = colourHex(picture.rgba, 4 * at);
      if (picture.indexes) {
        const index = picture.indexes[at];
        readout.textContent = `Pixel ${x}, ${y}: index ${index}, ${colour}, word ${wordHex(picture.words[index])}`;
        marked = list.children[index];
        marked.classList.add('current');
      } else {
        readout.textContent = `Pixel ${x}, ${y}: ${colour}`;
      }
    },
  };
})();
