// The viewer: one entry at a time on the stage, with its facts and palette beside it. While it is
// open its keys work wherever the focus is, and the focus stays inside it: ← → (and Page Up,
// Page Down, Home, End) step through the file's entries, + and − zoom, 0 fits, 1 shows 1:1, f
// switches fullscreen, Esc closes. The open picture can be saved as PNG.
'use strict';

const viewer = (() => {
  const dialog = document.getElementById('viewer');
  const title = document.getElementById('viewer-title');
  const stageNode = document.getElementById('stage');
  const canvas = document.getElementById('view');
  const info = document.getElementById('info');
  const previous = document.getElementById('previous');
  const next = document.getElementById('next');
  const fullscreen = document.getElementById('fullscreen');
  const showInfo = document.getElementById('show-info');
  const zoomButtons = [...dialog.querySelectorAll('[data-zoom]')];
  let section = null;
  let index = 0;
  let shown = 0;  // which request's picture is on the canvas; later requests win
  let opener = null;

  const stage = createStage({
    stage: stageNode,
    canvas,
    onChange: () => {
      const pressed = stage.zoom === 'fit' ? 'fit' : String(stage.zoom);
      for (const button of zoomButtons) button.setAttribute('aria-pressed', String(button.dataset.zoom === pressed));
      dialog.dataset.scale = String(stage.scale);
    },
    onSwipe: (by) => step(by),
    onPixel: (x, y) => paletteView.point(x, y),
  });

  function describe(entry) {
    const rows = [
      ['Name', nameNode(entry.name)],
      ['File', nameNode(section.file.name)],
      ['Variant', entry.variant],
      ['Size', `${entry.width} × ${entry.height}`],
      ['Depth', `${entry.depth} bits`],
      ['Position', count(entry.position)],
      ['Length', `${count(entry.length)} bytes`],
    ];
    const after = bytesAfter(section.inspected.kind, section.inspected.entries, section.file.size);
    if (after > 0) rows.push(['After it', `${count(after)} more bytes in the file`]);
    info.replaceChildren(...rows.flatMap(([term, value]) => [element('dt', { textContent: term }), element('dd', {}, [value])]));
  }

  // The focus goes to the stage when the control that had it is disabled or leaves the dialog.
  function keepFocus() {
    const active = document.activeElement;
    if (dialog.open && (!active || !dialog.contains(active) || active.disabled)) stageNode.focus();
  }

  async function show(at) {
    const entries = section.inspected.entries;
    index = Math.max(0, Math.min(entries.length - 1, at));
    const entry = entries[index];
    const request = ++shown;
    title.replaceChildren(nameNode(entry.name), entries.length > 1 ? ` (${index + 1} of ${count(entries.length)})` : '');
    describe(entry);
    previous.disabled = index === 0;
    next.disabled = index === entries.length - 1;
    keepFocus();
    dialog.dataset.state = 'loading';
    try {
      const picture = await kvrEngine.request('picture', { key: section.key, index });
      if (request !== shown) return;
      canvas.width = picture.width;
      canvas.height = picture.height;
      canvas.getContext('2d').putImageData(new ImageData(picture.rgba, picture.width, picture.height), 0, 0);
      canvas.setAttribute('aria-label', `${plainName(entry.name)}, ${entry.width} × ${entry.height} pixels`);
      stage.reset();
      paletteView.show(picture);
      dialog.dataset.state = 'shown';
    } catch (error) {
      if (request !== shown) return;
      dialog.dataset.state = 'failed';
      title.replaceChildren(nameNode(entry.name), `: ${error.message}`);
    }
  }

  function step(by) {
    const to = index + by;
    if (to >= 0 && to < section.inspected.entries.length) show(to);
  }

  async function downloadPng() {
    const entry = section.inspected.entries[index];
    const pack = section.inspected.kind === 'pack';
    const name = pack ? `${stem(section.file.name)}-${stem(entry.name)}.png` : `${stem(section.file.name)}.png`;
    try {
      const png = await kvrEngine.request('png', { key: section.key, index });
      saveBlob(new Blob([png], { type: 'image/png' }), name);
    } catch (error) {
      title.replaceChildren(nameNode(entry.name), `: no PNG: ${error.message}`);
    }
  }

  // The whole page goes fullscreen, the viewer filling it: a dialog cannot be the fullscreen
  // element itself.
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  const KEYS = {
    ArrowLeft: () => step(-1),
    PageUp: () => step(-1),
    ArrowRight: () => step(1),
    PageDown: () => step(1),
    Home: () => show(0),
    End: () => show(section.inspected.entries.length - 1),
    '+': () => stage.zoomBy(1),
    '=': () => stage.zoomBy(1),
    '-': () => stage.zoomBy(-1),
    0: () => stage.zoomTo('fit'),
    1: () => stage.zoomTo(1),
    f: toggleFullscreen,
  };

  // The controls Tab moves between, in order.
  const tabStops = () => [...dialog.querySelectorAll('button, [tabindex="0"]')]
    .filter((node) => !node.disabled && node.getClientRects().length > 0);

  document.addEventListener('keydown', (event) => {
    if (!dialog.open || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'Tab') {
      // Round and round the dialog's controls: never out of it to the page behind.
      const stops = tabStops();
      const at = stops.indexOf(document.activeElement);
      const to = event.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : (at + 1) % stops.length;
      stops[to].focus();
      event.preventDefault();
      return;
    }
    const action = KEYS[event.key];
    if (!action || (event.repeat && event.key === 'f')) return;
    action();
    event.preventDefault();
  });
  dialog.addEventListener('focusout', () => setTimeout(keepFocus, 0));
  dialog.addEventListener('close', () => {
    shown++;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (opener && opener.isConnected) opener.focus();
  });
  document.addEventListener('fullscreenchange', () => {
    fullscreen.setAttribute('aria-pressed', String(document.fullscreenElement !== null));
  });
  previous.addEventListener('click', () => step(-1));
  next.addEventListener('click', () => step(1));
  fullscreen.addEventListener('click', toggleFullscreen);
  showInfo.addEventListener('click', () => {
    const open = dialog.classList.toggle('info-open');
    showInfo.setAttribute('aria-expanded', String(open));
  });
  document.getElementById('close-viewer').addEventListener('click', () => dialog.close());
  document.getElementById('download-png').addEventListener('click', downloadPng);
  for (const button of zoomButtons) {
    button.addEventListener('click', () => stage.zoomTo(button.dataset.zoom === 'fit' ? 'fit' : Number(button.dataset.zoom)));
  }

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
