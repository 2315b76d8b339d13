// The grid of a file's entries: one figure per entry, all in the page; a thumbnail is decoded
// and drawn only once its figure comes near the view.
'use strict';

// The box thumbnails are scaled into, in pixels; the engine scales down only, never up.
const THUMBNAIL_BOX = 96;
// Thumbnails asked of the engine in one request.
const THUMBNAIL_BATCH = 48;

const thumbnailQueue = (() => {
  const waiting = new Map();  // section -> Set of figure indexes
  let scheduled = false;

  function draw(section, thumbs) {
    for (const thumb of thumbs) {
      const figure = section.figures[thumb.index];
      if (thumb.error) {
        figure.dataset.thumb = 'failed';
        figure.querySelector('figcaption').textContent += ` (${thumb.error})`;
        continue;
      }
      const canvas = figure.querySelector('canvas');
      canvas.width = thumb.width;
      canvas.height = thumb.height;
      canvas.getContext('2d').putImageData(new ImageData(thumb.rgba, thumb.width, thumb.height), 0, 0);
      figure.dataset.thumb = 'drawn';
    }
  }

  function flush() {
    scheduled = false;
    for (const [section, indexes] of waiting) {
      const all = [...indexes];
      for (let at = 0; at < all.length; at += THUMBNAIL_BATCH) {
        const indices = all.slice(at, at + THUMBNAIL_BATCH);
        kvrEngine.request('thumbnails', { key: section.key, indices, box: THUMBNAIL_BOX })
          .then((thumbs) => draw(section, thumbs))
          .catch((error) => {
            for (const index of indices) draw(section, [{ index, error: error.message }]);
          });
      }
    }
    waiting.clear();
  }

  return {
    add(section, index) {
      if (!waiting.has(section)) waiting.set(section, new Set());
      waiting.get(section).add(index);
      if (!scheduled) {
        scheduled = true;
        setTimeout(flush, 0);
      }
    },
  };
})();

const nearView = new IntersectionObserver((changes) => {
  for (const change of changes) {
    if (!change.isIntersecting) continue;
    nearView.unobserve(change.target);
    const figure = change.target;
    figure.dataset.thumb = 'waiting';
    thumbnailQueue.add(figure.kvrSection, Number(figure.dataset.index));
  }
}, { rootMargin: '300px 0px' });

// Builds the section's figures; `onOpen(index)` opens an entry in the viewer.
function buildGrid(section, onOpen) {
  const grid = element('div', { className: 'grid' });
  const fragment = document.createDocumentFragment();
  section.figures = section.inspected.entries.map((entry, index) => {
    const canvas = element('canvas', { width: 1, height: 1 });
    canvas.setAttribute('aria-hidden', 'true');
    const button = element('button', { type: 'button', className: 'thumb' }, [canvas]);
    button.setAttribute('aria-label', `Open ${entry.name}, ${entry.width} × ${entry.height}`);
    button.addEventListener('click', () => onOpen(index));
    const figure = element('figure', {}, [button, element('figcaption', { textContent: entry.name })]);
    figure.dataset.index = index;
    figure.kvrSection = section;
    fragment.append(figure);
    nearView.observe(figure);
    return figure;
  });
  grid.append(fragment);
  return grid;
}

function forgetGrid(section) {
  for (const figure of section.figures || []) nearView.unobserve(figure);
}
