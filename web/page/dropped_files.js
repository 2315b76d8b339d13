// What was dropped on the page: files as they are, and for a folder the KVR files inside it, in
// every folder below it too, in name order folder by folder, as a desktop viewer opens a folder.
// A file from a folder is named by its path from the folder dropped ("photos/2024/a.kvr").
'use strict';

const KVR_FILE_NAME = /\.kvr$/i;
const byName = new Intl.Collator('en', { numeric: true }).compare;

// The files of a drop. The folders are read from `dataTransfer` at once, while the drop event
// still lets them be, and walked afterwards.
async function droppedFiles(dataTransfer) {
  const items = [...dataTransfer.items].filter((item) => item.kind === 'file');
  const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
  if (entries.length === 0 || entries.includes(null)) return [...dataTransfer.files];
  const files = [];
  for (const entry of entries) {
    if (entry.isDirectory) files.push(...await kvrFilesIn(entry, `${entry.name}/`));
    else files.push(await fileOf(entry));
  }
  return files;
}

function fileOf(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

// Every entry of a folder: a reader hands them out a batch at a time until it has none left.
async function folderEntries(folder) {
  const reader = folder.createReader();
  const all = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return all.sort((a, b) => byName(a.name, b.name));
    all.push(...batch);
  }
}

async function kvrFilesIn(folder, path) {
  const files = [];
  for (const entry of await folderEntries(folder)) {
    if (entry.isDirectory) {
      files.push(...await kvrFilesIn(entry, `${path}${entry.name}/`));
    } else if (KVR_FILE_NAME.test(entry.name)) {
      const file = await fileOf(entry);
      files.push(new File([file], `${path}${entry.name}`, { type: file.type, lastModified: file.lastModified }));
    }
  }
  return files;
}
