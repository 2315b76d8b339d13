// The grid of a file's entries. Only the entries near the view have a figure (thumbnail button
// and caption) in the page: figures sit in cells of one fixed size, placed by position, and are
// reused for other entries as the view moves, so a pack of any size costs the page what its view
// shows. The grid's box is as tall as the rows of all its entries, so the scrollbar stays true,
// and the figures shown are in the page in entry order, for Tab and for find in page. Drawing a
// thumbnail paints into a canvas of fixed size and changes no layout.
'use strict';

// How far above and below the view figures are kept, in pixels: about a row.
const GRID_MARGIN = 160;

const liveGrids = new Set();
let gridFrame = 0;

function updateGridsSoon() {
  if (gridFrame) return;
  gridFrame = requestAnimationFrame(() => {
    gridFrame = 0;
    for (const grid of liveGrids) grid.update();
  });
}
addEventListener('scroll', updateGridsSoon, { passive: true });
addEventListener('resize', updateGridsSoon);
// A grid whose width changed fits another number of columns.
const gridWidths = new ResizeObserver((changes) => {
  for (const change of changes) {
    const grid = change.target.kvrGrid;
    if (grid && change.contentRect.width !== grid.width) grid.measured = false;
  }
  updateGridsSoon();
});

class EntryGrid {
  // `onOpen(index)` opens an entry in the viewer.
  constructor(section, onOpen) {
    this.entries = section.inspected.entries;
    this.onOpen = onOpen;
    this.node = element('div', { className: 'grid' });
    this.node.kvrGrid = this;
    this.shown = new Map();  // entry index -> its figure, a run of consecutive entries
    this.spare = [];
    this.measured = false;
    this.thumbs = new ThumbnailSource(section.key, (index, thumb) => {
      const figure = this.shown.get(index);
      if (figure) drawThumbnail(figure, thumb);
    });
    liveGrids.add(this);
    gridWidths.observe(this.node);
  }

  // The cell size and gaps from the style sheet, the columns that fit, and the grid's height.
  measure() {
    const style = getComputedStyle(this.node);
    this.cellWidth = parseFloat(style.getPropertyValue('--cell-width'));
    this.cellHeight = parseFloat(style.getPropertyValue('--cell-height'));
    this.columnGap = parseFloat(style.getPropertyValue('--column-gap'));
    this.rowGap = parseFloat(style.getPropertyValue('--row-gap'));
    const width = this.node.clientWidth;
    this.width = width;
    this.columns = Math.max(1, Math.floor((width + this.columnGap) / (this.cellWidth + this.columnGap)));
    const rows = Math.ceil(this.entries.length / this.columns);
    this.node.style.height = `${Math.max(0, rows * (this.cellHeight + this.rowGap) - this.rowGap)}px`;
    this.measured = width > 0;
    for (const [index, figure] of this.shown) this.place(figure, index);
  }

  place(figure, index) {
    const column = index % this.columns;
    const row = Math.floor(index / this.columns);
    figure.style.transform = `translate(${column * (this.cellWidth + this.columnGap)}px, ${row * (this.cellHeight + this.rowGap)}px)`;
  }

  // Gives figures to the entries near the view and takes them from the others.
  update() {
    if (!this.node.isConnected) return;
    if (!this.measured) this.measure();
    const box = this.node.getBoundingClientRect();
    const pitch = this.cellHeight + this.rowGap;
    const top = Math.max(0, -box.top - GRID_MARGIN);
    const bottom = Math.min(box.height, innerHeight - box.top + GRID_MARGIN);
    const first = bottom > top ? Math.floor(top / pitch) * this.columns : 0;
    const end = bottom > top ? Math.min(this.entries.length, Math.ceil(bottom / pitch) * this.columns) : 0;
    const shown = [...this.shown].sort(([a], [b]) => a - b);
    const overlaps = shown.some(([index]) => index >= first && index < end);
    if (overlaps) this.shift(shown, first, end);
    else this.replace(shown.map(([, figure]) => figure), first, end);
    const undrawn = [];
    for (const [index, figure] of this.shown) if (figure.dataset.thumb === 'waiting') undrawn.push(index);
    this.thumbs.want(undrawn.sort((a, b) => a - b));
  }

  // The view moved by less than its height: the figures of entries that left it are moved to
  // the entries that came into it, at the start or the end of the run.
  shift(shown, first, end) {
    for (const [index, figure] of shown) {
      if (index >= first && index < end) continue;
      this.shown.delete(index);
      figure.remove();
      this.spare.push(figure);
    }
    const kept = shown.map(([index]) => index).filter((index) => index >= first && index < end);
    this.node.prepend(this.figuresFor(first, kept[0]));
    this.node.append(this.figuresFor(kept[kept.length - 1] + 1, end));
  }

  // The view jumped: the figures, left where they are in the page and so still in order, are
  // given to the new entries in turn; none is moved unless their number changes.
  replace(figures, first, end) {
    this.shown.clear();
    for (let index = first; index < end; index++) {
      const figure = figures.shift();
      if (figure) {
        this.show(figure, index);
        this.shown.set(index, figure);
      } else {
        this.node.append(this.figuresFor(index, end));
        break;
      }
    }
    for (const figure of figures) {
      figure.remove();
      this.spare.push(figure);
    }
  }

  // A fragment of the figures of entries `from` to `to` (not included).
  figuresFor(from, to) {
    const fragment = document.createDocumentFragment();
    for (let index = from; index < to; index++) {
      const figure = this.spare.pop() || this.newFigure();
      this.show(figure, index);
      this.shown.set(index, figure);
      fragment.append(figure);
    }
    return fragment;
  }

  newFigure() {
    const canvas = element('canvas', { width: THUMBNAIL_BOX, height: THUMBNAIL_BOX });
    canvas.setAttribute('aria-hidden', 'true');
    const button = element('button', { type: 'button', className: 'thumb' }, [canvas]);
    const figure = element('figure', {}, [button, element('figcaption')]);
    button.addEventListener('click', () => this.onOpen(Number(figure.dataset.index)));
    return figure;
  }

  show(figure, index) {
    const entry = this.entries[index];
    figure.dataset.index = index;
    figure.dataset.thumb = 'waiting';
    const [button, caption] = figure.children;
    button.setAttribute('aria-label', `Open ${plainName(entry.name)}, ${entry.width} × ${entry.height}`);
    // A plain name is only new text in the same node: the cheapest change of a caption.
    const name = caption.firstChild;
    if (caption.childNodes.length === 1 && !name.firstElementChild && plainName(entry.name) === entry.name) name.textContent = entry.name;
    else caption.replaceChildren(nameNode(entry.name));
    // The canvas still holds the last thumbnail: hidden by the style sheet while waiting, and
    // changed only once, when the new one is drawn.
    this.place(figure, index);
  }

  forget() {
    liveGrids.delete(this);
    gridWidths.unobserve(this.node);
    this.thumbs.close();
  }
}

// Draws a thumbnail (an ImageData, or { error }) in the middle of its figure's canvas.
function drawThumbnail(figure, thumb) {
  if (figure.dataset.thumb !== 'waiting') return;
  if (thumb.error) {
    figure.dataset.thumb = 'failed';
    figure.lastChild.append(` (${thumb.error})`);
    return;
  }
  const canvas = figure.firstChild.firstChild;
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.putImageData(thumb, (canvas.width - thumb.width) >> 1, (canvas.height - thumb.height) >> 1);
  figure.dataset.thumb = 'drawn';
}
