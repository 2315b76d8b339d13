// libkvr's packs on fuzzed bytes, held to Tobek.
//
// What must agree: kvr_pack_open lists exactly the entries Tobek's GetArchiveInfo lists from a
// memory block of the same bytes, each a picture that decodes and whose bytes are the input's; a
// cut lies after the last entry, needs more than remains, and remains to the end; what Tobek's
// IsSupported takes for a pack, kvr_probe does, from memory and from a file alike.
#include "fuzz_support.h"
#include "kvr.h"
#include "plugin_abi.h"
#include "record_layout.h"
#include "tobek_exports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ExactCopy input(data, size);
  PortableResetCalls();

  kvr_pack* pack = nullptr;
  FUZZ_CHECK(kvr_pack_open(input.data(), input.size(), &pack) == KVR_OK);
  HLOCAL list = nullptr;
  std::string records;
  if (GetArchiveInfo(input.address(), input.length(), 1, &list) == Ok) records = fuzz::TakeBlock(list);
  fuzz::CheckNothingHeld(0);
  const size_t recordSize = fixtures::kFileInfo.size;
  // Tobek looks at no block under 22 bytes; no walk finds an entry in one either.
  FUZZ_CHECK(records.empty() ? kvr_pack_count(pack) == 0 : records.size() == kvr_pack_count(pack) * recordSize + 1);

  uint32_t end = 0;
  for (size_t k = 0; k < kvr_pack_count(pack); ++k) {
    kvr_entry entry;
    FUZZ_CHECK(kvr_pack_entry(pack, k, &entry) == KVR_OK);
    const fixtures::Bytes want =
        fixtures::ListedRecord(fixtures::kFileInfo, entry.position, entry.picture.length, static_cast<uint32_t>(k));
    FUZZ_CHECK(std::memcmp(records.data() + k * recordSize, want.data(), recordSize) == 0);
    FUZZ_CHECK(entry.position >= end && uint64_t{entry.position} + entry.picture.length <= size);
    end = entry.position + entry.picture.length;
    std::string bytes(entry.picture.length, '\0');
    FUZZ_CHECK(kvr_pack_read(pack, k, &bytes[0], bytes.size()) == KVR_OK);
    FUZZ_CHECK(std::memcmp(bytes.data(), input.data() + entry.position, bytes.size()) == 0);
    void* pixels = nullptr;
    FUZZ_CHECK(kvr_pack_decode_alloc(pack, k, KVR_FORMAT_RGB8, &pixels, nullptr, nullptr) == KVR_OK);
    kvr_free(pixels);
  }
  kvr_cut cut;
  kvr_pack_cut(pack, &cut);
  if (cut.found) {
    FUZZ_CHECK(cut.position >= end && cut.position - end < 16 && cut.needs > cut.remains);
    FUZZ_CHECK(uint64_t{cut.position} + cut.remains == size);
  }
  kvr_pack_close(pack);

  // The head as a viewer shows it: 2 KiB, zeros after the end.
  std::string head(reinterpret_cast<const char*>(data), size < 2048 ? size : 2048);
  head.resize(2048, '\0');
  const std::string path = fuzz::WriteInputFile(input.data(), input.size(), 0);
  const int32_t tobek = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(head.data()));
  fuzz::CheckNothingHeld(0);
  kvr_probe_result fromMemory, fromFile;
  FUZZ_CHECK(kvr_probe(input.data(), input.size(), &fromMemory) == KVR_OK);
  FUZZ_CHECK(kvr_probe_file(path.c_str(), &fromFile) == KVR_OK);
  FUZZ_CHECK(std::memcmp(&fromMemory, &fromFile, sizeof fromFile) == 0);
  if (tobek == 1) FUZZ_CHECK(fromMemory.kind == KVR_KIND_PACK);
  return 0;
}
