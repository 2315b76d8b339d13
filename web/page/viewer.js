// The viewer: one entry at a time on canvas #view at the picture's own size, shown to fit the
// stage or at 1:1, 2× or 4× with crisp pixels; ← and → step through the file's entries, Esc
// closes, and the open picture can be saved as PNG.
'use strict';

const viewer = (() => {
  const dialog = document.getElementById('viewer');
  const title = document.getElementById('viewer-title');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('view');
  const info = document.getElementById('info');
  const previous = document.getElementById('previous');
  const next = document.getElementById('next');
  const zoomButtons = [...dialog.querySelectorAll('[data-zoom]')];
  let section = null;
  let index = 0;
  let zoom = 'fit';
  let shown = 0;  // which request's picture is on the canvas; later requests win
  let opener = null;

  function applyZoom() {
    const scale = zoom === 'fit'
      ? Math.min(stage.clientWidth / canvas.width, stage.clientHeight / canvas.height)
      : Number(zoom);
    canvas.style.width = `${Math.max(1, Math.floor(canvas.width * scale))}px`;
    canvas.style.height = `${Math.max(1, Math.floor(canvas.height * scale))}px`;
    for (const button of zoomButtons) button.setAttribute('aria-pressed', String(button.dataset.zoom === zoom));
  }

  function describe(entry) {
    const rows = [
      ['Name', entry.name],
      ['File', section.file.name],
      ['Variant', entry.variant],
      ['Size', `${entry.width} × ${entry.height}`],
      ['Depth', `${entry.depth} bits`],
      ['Position', entry.position.toLocaleString('en')],
      ['Length', `${entry.length.toLocaleString('en')} bytes`],
    ];
    info.replaceChildren(...rows.flatMap(([term, value]) => [
      element('dt', { textContent: term }), element('dd', { textContent: value }),
    ]));
  }

  async function show(at) {
    const entries = section.inspected.entries;
    index = Math.max(0, Math.min(entries.length - 1, at));
    const entry = entries[index];
    const request = ++shown;
    title.textContent = entries.length > 1 ? `${entry.name} (${index + 1} of ${entries.length})` : entry.name;
    describe(entry);
    previous.disabled = index === 0;
    next.disabled = index === entries.length - 1;
    dialog.dataset.state = 'loading';
    try {
      const picture = await kvrEngine.request('picture', { key: section.key, index });
      if (request !== shown) return;
      canvas.width = picture.width;
      canvas.height = picture.height;
      canvas.getContext('2d').putImageData(new ImageData(picture.rgba, picture.width, picture.height), 0, 0);
      canvas.setAttribute('aria-label', `${entry.name}, ${entry.width} × ${entry.height} pixels`);
      applyZoom();
      dialog.dataset.state = 'shown';
    } catch (error) {
      if (request !== shown) return;
      dialog.dataset.state = 'failed';
      title.textContent = `${entry.name}: ${error.message}`;
    }
  }

  function step(by) {
    const entries = section.inspected.entries;
    const to = index + by;
    if (to >= 0 && to < entries.length) show(to);
  }

  function downloadPng() {
    const entry = section.inspected.entries[index];
    const pack = section.inspected.kind === 'pack';
    const name = pack ? `${stem(section.file.name)}-${stem(entry.name)}.png` : `${stem(section.file.name)}.png`;
    canvas.toBlob((blob) => saveBlob(blob, name), 'image/png');
  }

  dialog.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'ArrowLeft') step(-1);
    else if (event.key === 'ArrowRight') step(1);
    else return;
    event.preventDefault();
  });
  dialog.addEventListener('close', () => {
    shown++;
    if (opener && opener.isConnected) opener.focus();
  });
  previous.addEventListener('click', () => step(-1));
  next.addEventListener('click', () => step(1));
  document.getElementById('close-viewer').addEventListener('click', () => dialog.close());
  document.getElementById('download-png').addEventListener('click', downloadPng);
  for (const button of zoomButtons) {
    button.addEventListener('click', () => { zoom = button.dataset.zoom; applyZoom(); });
  }
  new ResizeObserver(() => { if (dialog.open && zoom === 'fit') applyZoom(); }).observe(stage);

  return {
    open(fileSection, at) {
      section = fileSection;
      opener = document.activeElement;
      if (!dialog.open) dialog.showModal();
      show(at);
    },
    close() { if (dialog.open) dialog.close(); },
  };
})();
