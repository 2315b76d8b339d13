// The page: files chosen with the picker or dropped anywhere on the page replace what was shown;
// each gets its section, packs their grid and a ZIP of all their pictures, and the first picture
// among them opens at once.
'use strict';

(() => {
  const input = document.getElementById('file-input');
  const dropZone = document.getElementById('drop-zone');
  const results = document.getElementById('results');
  let sections = [];
  let batch = 0;

  async function downloadAll(section, button) {
    const { entries } = section.inspected;
    button.disabled = true;
    const chunks = [];
    let failed = 0;
    try {
      const done = new Promise((resolve, reject) => {
        const zip = new fflate.Zip((error, data, final) => {
          if (error) { reject(error); return; }
          chunks.push(data);
          if (final) resolve();
        });
        (async () => {
          for (let index = 0; index < entries.length; index++) {
            section.showProgress(index, entries.length, 'Packing');
            try {
              const png = await kvrEngine.request('png', { key: section.key, index });
              const member = new fflate.ZipPassThrough(`${stem(entries[index].name)}.png`);
              zip.add(member);
              member.push(png, true);
            } catch (error) {
              failed++;
            }
          }
          zip.end();
        })().catch(reject);
      });
      await done;
      saveBlob(new Blob(chunks, { type: 'application/zip' }), `${stem(section.file.name)}.zip`);
      section.showMessage(failed ? `${failed} of ${entries.length} pictures could not be decoded and were left out` : section.inspected.message);
    } catch (error) {
      section.showMessage(`the ZIP could not be made: ${error.message}`);
    } finally {
      section.progress.hidden = true;
      button.disabled = false;
    }
  }

  function showSection(section) {
    const { kind, entries } = section.inspected;
    if (entries.length === 0) return;
    if (kind === 'pack') {
      const button = element('button', { type: 'button', className: 'download-all', textContent: 'Download all (ZIP)' });
      button.addEventListener('click', () => downloadAll(section, button));
      section.head.append(button);
    }
    section.node.append(buildGrid(section, (index) => viewer.open(section, index)));
  }

  async function showFiles(files) {
    const mine = ++batch;
    performance.clearMarks('kvr:chosen');
    performance.mark('kvr:chosen');
    viewer.close();
    for (const section of sections) {
      forgetGrid(section);
      section.unload();
    }
    sections = files.map((file) => new FileSection(file));
    results.replaceChildren(...sections.map((section) => section.node));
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
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    dropZone.classList.remove('dragging');
    const files = [...(event.dataTransfer ? event.dataTransfer.files : [])];
    if (files.length > 0) showFiles(files);
  });
})();
