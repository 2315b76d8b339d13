// Packs: Tobek's walk, its entry names and the look for a cut that a walk passes over in silence.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode_into.h"
#include "entry_name.h"
#include "internal.h"
#include "pack_cut.h"
#include "pack_scan.h"
#include "source.h"

// Filled once while the pack is opened and only read afterwards, through const pointers. An
// entry's place in `entries` is the index the C functions take and the number its name is made
// from.
struct kvr_pack {
  libkvr::Source source;
  std::vector<PackEntry> entries;
  PackCut cut;
};

namespace libkvr {

namespace {

// `context` is the entries vector that Walk hands to WalkPack. The answer is GoOn every time, so
// this callback never ends the walk early.
WalkStep KeepEntry(void* context, const PackEntry& entry, uint32_t) {
  static_cast<std::vector<PackEntry>*>(context)->push_back(entry);
  return WalkStep::GoOn;
}

// Walks the pack's source: its entries, then the look for a cut after the last of them.
kvr_error Walk(kvr_pack* pack) {
  const PackInput input = pack->source.AsPackInput();
  Reason why = WalkPack(input, 0, KeepEntry, &pack->entries);
  if (why != Reason::Done) return ErrorFor(why);
  // The look for a cut starts at the byte after the last entry: one at 4096 of length 2048 gives
  // 6144. Without entries it starts at 0.
  const uint32_t end = pack->entries.empty() ? 0 : pack->entries.back().position + pack->entries.back().length;
  why = FindPackCut(input, end, &pack->cut);
  return ErrorFor(why);
}

// A new pack, its source opened by `open`, walked.
template <typename Open>
kvr_error OpenPack(Open open, kvr_pack** out) {
  return Guarded([&] {
    kvr_pack* pack = new kvr_pack();
    // The walk reads through the source, so it runs only once that has opened; `*out` is written
    // only when both have succeeded.
    kvr_error error = open(pack->source);
    if (error == KVR_OK) error = Walk(pack);
    if (error != KVR_OK) {
      delete pack;
      return error;
    }
    *out = pack;
    return KVR_OK;
  });
}

// Runs `use` on entry `index`'s bytes and their length: in place for a pack in memory, else
// read from the file first.
template <typename Use>
kvr_error WithEntryBytes(const kvr_pack* pack, size_t index, Use use) {
  // An index past the end is answered here, before the entry is looked up, so the decoding
  // functions below leave that check to this one.
  if (index >= pack->entries.size()) return KVR_ENOENTRY;
  const PackEntry& entry = pack->entries[index];
  if (pack->source.IsMemory()) return use(pack->source.memory() + entry.position, entry.length);
  return Guarded([&] {
    // The copy lasts only until `use` returns, so `use` must not keep the pointer. Its allocation
    // may throw, which is why this path runs under Guarded.
    std::vector<uint8_t> copy(entry.length);
    // Whatever the reason, a failed read becomes KVR_EIO here, without going through ErrorFor.
    if (pack->source.Read(entry.position, entry.length, copy.data()) != Reason::Done) return KVR_EIO;
    return use(copy.data(), entry.length);
  });
}

}  // namespace

}  // namespace libkvr

extern "C" {

kvr_error kvr_pack_open(const void* data, size_t size, kvr_pack** pack) {
  // A null pointer is accepted with size 0 only; what an empty pack amounts to is left to
  // OpenMemory and the walk.
  if ((data == nullptr && size != 0) || pack == nullptr) return KVR_EINVAL;
  return libkvr::OpenPack([&](libkvr::Source& source) { return source.OpenMemory(data, size); }, pack);
}

kvr_error kvr_pack_open_file(const char* path, kvr_pack** pack) {
  if (path == nullptr || pack == nullptr) return KVR_EINVAL;
  return libkvr::OpenPack([&](libkvr::Source& source) { return source.OpenFile(path); }, pack);
}

// A null pack is fine, as delete does nothing with it.
void kvr_pack_close(kvr_pack* pack) { delete pack; }

size_t kvr_pack_count(const kvr_pack* pack) { return pack == nullptr ? 0 : pack->entries.size(); }

kvr_error kvr_pack_entry(const kvr_pack* pack, size_t index, kvr_entry* entry) {
  if (pack == nullptr || entry == nullptr) return KVR_EINVAL;
  if (index >= pack->entries.size()) return KVR_ENOENTRY;
  const PackEntry& found = pack->entries[index];
  // The answer is put together in a zeroed local and copied out whole at the end, so an error
  // leaves `*entry` as it was.
  kvr_entry described = {};
  char name[kEntryNameCapacity];
  FormatEntryName(static_cast<uint32_t>(index), name);
  std::memcpy(described.name, name, sizeof described.name);
  described.position = found.position;
  described.picture = libkvr::PictureInfoOf(found.header);
  *entry = described;
  return KVR_OK;
}

// There is no error to return, so a non-null `cut` is zeroed first: a null pack and a pack without
// a cut both read as all zeros, and a cut that was found has 1 in the first field.
void kvr_pack_cut(const kvr_pack* pack, kvr_cut* cut) {
  if (cut == nullptr) return;
  *cut = kvr_cut{};
  if (pack == nullptr || !pack->cut.found) return;
  *cut = kvr_cut{1, pack->cut.position, pack->cut.needs, pack->cut.remains};
}

kvr_error kvr_pack_read(const kvr_pack* pack, size_t index, void* out, size_t out_size) {
  if (pack == nullptr || out == nullptr) return KVR_EINVAL;
  if (index >= pack->entries.size()) return KVR_ENOENTRY;
  const PackEntry& entry = pack->entries[index];
  // The entry is copied as stored, not decoded, so the buffer must hold its full length; a larger
  // one is accepted.
  if (out_size < entry.length) return KVR_EBUFSIZ;
  return libkvr::ErrorFor(pack->source.Read(entry.position, entry.length, static_cast<uint8_t*>(out)));
}

kvr_error kvr_pack_decode(const kvr_pack* pack, size_t index, kvr_format format, void* out, size_t out_size,
                          kvr_palette* palette) {
  if (pack == nullptr || out == nullptr) return KVR_EINVAL;
  return libkvr::WithEntryBytes(pack, index, [&](const uint8_t* bytes, uint32_t length) {
    return libkvr::DecodeInto(bytes, length, format, out, out_size, nullptr, palette);
  });
}

kvr_error kvr_pack_decode_alloc(const kvr_pack* pack, size_t index, kvr_format format, void** out,
                                size_t* out_size, kvr_palette* palette) {
  if (pack == nullptr || out == nullptr) return KVR_EINVAL;
  return libkvr::WithEntryBytes(pack, index, [&](const uint8_t* bytes, uint32_t length) {
    return libkvr::DecodeAlloc(bytes, length, format, out, out_size, nullptr, palette);
  });
}

}  // extern "C"
