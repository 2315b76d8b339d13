// libkvr's records as the worker reads them out of the module's memory, and the numbers of kvr.h
// it passes and reads: sizes and offsets in bytes, in the layout that WebAssembly's 32-bit
// pointers give. The worker knows them here and nowhere else; checkRecordLayout asks the module
// for every entry at start-up.
const KVR_LAYOUT = Object.freeze({
  'pointer': 4,
  'kvr_picture_info.size': 20,
  'kvr_picture_info.variant': 0,
  'kvr_picture_info.width': 4,
  'kvr_picture_info.height': 8,
  'kvr_picture_info.depth': 12,
  'kvr_picture_info.length': 16,
  'kvr_probe_result.size': 40,
  'kvr_probe_result.kind': 0,
  'kvr_probe_result.picture': 4,
  'kvr_probe_result.trailing': 24,
  'kvr_probe_result.missing': 32,
  'kvr_entry.size': 40,
  'kvr_entry.name': 0,
  'kvr_entry.position': 16,
  'kvr_entry.picture': 20,
  'kvr_cut.size': 16,
  'kvr_cut.found': 0,
  'kvr_cut.position': 4,
  'kvr_cut.needs': 8,
  'kvr_cut.remains': 12,
  'kvr_palette.size': 772,
  'kvr_palette.count': 0,
  'kvr_palette.rgb': 4,
  KVR_OK: 0,
  KVR_KIND_NEITHER: 0,
  KVR_KIND_PICTURE: 1,
  KVR_KIND_PACK: 2,
  KVR_FORMAT_RGBA8: 2,
  KVR_FORMAT_INDEX8: 3,
});

// The longest entry name a kvr_entry holds, terminator included.
const KVR_ENTRY_NAME_BYTES = 16;

// Throws unless the module lays its records out, and numbers its constants, as KVR_LAYOUT says;
// `ask(name)` answers the module's own value for a name.
function checkRecordLayout(ask) {
  const wrong = Object.entries(KVR_LAYOUT)
    .filter(([name, value]) => ask(name) !== value)
    .map(([name, value]) => `${name} is ${ask(name)}, the worker reads ${value}`);
  if (wrong.length > 0) throw new Error(`libkvr's records are laid out differently: ${wrong.join('; ')}`);
}
