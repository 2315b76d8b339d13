// The page: files chosen with the picker or dropped anywhere on the page (folders too) replace
// what was shown; each gets its section, packs their grid and a ZIP of all their pictures, and
// the first picture among them opens at once.
'use strict';

(() => {
  const input = document.getElementById('file-input');
  const dropZone = document.getElementById('drop-zone');
  const results = document.getElementById('results');
  const notice = document.getElementById('notice');
  let sections = [];
  let batch = 0;

  function say(text) {
    notice.textContent = text;
    notice.hidden = !text;
  }

  function showSection(section) {
    const { kind, entries } = section.inspected;
    if (entries.length === 0) return;
    if (kind === 'pack') {
      const button = element('button', { type: 'button', className: 'download-all', textContent: 'Download all (ZIP)' });
      button.addEventListener('click', async () => {
        button.disabled = true;
        section.download = new PackDownload(section, say);
        await section.download.run();
        section.download = null;
        button.disabled = false;
      });
      section.head.append(button);
    }
    section.grid = new EntryGrid(section, (index) => viewer.open(section, index));
    section.node.append(section.grid.node);
    section.grid.update();  // its first thumbnails asked for now, not a frame later
  }

  function closeSection(section) {
    if (section.download) section.download.cancel();
    if (section.grid) section.grid.forget();
    section.unload();
  }

  async function showFiles(files) {
    const mine = ++batch;
    performance.clearMarks('kvr:chosen');
    performance.mark('kvr:chosen');
    viewer.close();
    say('');
    for (const section of sections) closeSection(section);
    sections = files.map((file) => new FileSection(file));
    results.replaceChildren(...sections.map((section) => section.node));
    document.body.classList.toggle('has-files', sections.length > 0);
    let pictureOpened = false;
    for (const section of sections) {
      await section.load();
      if (mine !== batch) return;  // newer files were chosen meanwhile
      showSection(section);
      if (!pictureOpened && section.inspected.kind === 'picture' && section.inspected.entries.length === 1) {
        pictureOpened = true;
        viewer.open(section, 0);
      }
    }
  }

  input.addEventListener('change', () => {
    const files = [...input.files];
    input.value = '';
    if (files.length > 0) showFiles(files);
  });

  // Files dropped anywhere on the page, not only on the zone: the browser would otherwise open them.
  let dragDepth = 0;
  document.addEventListener('dragenter', (event) => {
    event.preventDefault();
    dragDepth++;
    dropZone.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => {
    dragDepth = Math.max(0, dragDepth - 1);
    if (dragDepth === 0) dropZone.classList.remove('dragging');
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    dragDepth = 0;
    dropZone.classList.remove('dragging');
    if (!event.dataTransfer) return;
    try {
      const files = await droppedFiles(event.dataTransfer);
      if (files.length > 0) showFiles(files);
      else say('No KVR files in what was dropped');
    } catch (error) {
      say(`What was dropped could not be read: ${error.message}`);
    }
  });
})();
