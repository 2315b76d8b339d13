// Tobek's GetArchiveInfo and GetFileInfo on memory input (a heap block of exactly the fuzzed
// length) and on file input: a file holding the same bytes, listed from offset 0, and then the
// same bytes at a fuzzed start offset of the file, listed from there.
//
// Input layout: byte 0 chooses that start offset (0 to 63); byte 1 chooses the
// entry name asked of GetFileInfo (bit 7: the flag's case-insensitive bit; bits 5-6 the kind of
// name; bits 0-4 an index or a table row); the rest is the pack.
//
// What must agree:
// - every listed entry lies inside the input, is an image the recognizer accepts there with the
//   bytes to the end of the input available, and has that image's total length; the listing is
//   the one a plain walk of the layout rules gives;
// - GetFile at a listed position returns exactly the entry's bytes (file input: the position as
//   len; memory input: the block from the entry on, as a host hands an entry over);
// - GetFileInfo for a listed name returns byte for byte the listed record, and for any name the
//   result its form and index call for;
// - the memory listing and the listing of the file at offset 0 agree record for record, and a
//   start offset that is a multiple of 4 only moves every position by that offset;
// - the wide listing of memory input holds the same entries in the wide records;
// - on failure the host's variable is null, its record all zeros, GetFile's variable untouched;
//   after every call nothing is open or alive but the blocks handed over.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kvr_picture.h"
#include "record_layout.h"
#include "tobek_exports.h"

namespace {

using host_blocks::kFileInput;
using host_blocks::kMemoryInput;
using host_blocks::kFileToMemory;
using host_blocks::kMemoryToMemory;
constexpr size_t kRecord = fixtures::kFileInfo.size;
// The first entries cross-checked with GetFileInfo and GetFile, besides the last one. File input
// takes a few: its every window is three system calls, and the walk is the memory walk's.
constexpr size_t kMemoryCrossChecked = 16;
constexpr size_t kFileCrossChecked = 4;

const HLOCAL kMarker = reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(0x5A5A5A5A));

struct Entry {
  uint32_t position;
  uint32_t length;
};

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The first offset 0, 4, ... below `window` - 16 at `bytes` where a header fits in `available`.
int32_t Scan(const uint8_t* bytes, uint64_t available, int32_t window, uint32_t* length) {
  for (int32_t offset = 0; offset + 16 < window; offset += 4) {
    ImageHeaderInfo info;
    if (RecognizeImageHeader(bytes + offset, static_cast<uint32_t>(available), &info)) {
      *length = info.totalLength;
      return offset;
    }
  }
  return -1;
}

// The entries of the pack in `bytes` (`total` of them readable) from `start`, by the layout
// rules: a first image within 236 bytes of the start (12 when fewer than 256 bytes follow it) or
// where the leading offset word points; each later one right after the previous one or 4, 8 or
// 12 bytes on, or at one of the next four multiples of 4 when the previous one ended off them;
// nothing past the end, no window past the end.
std::vector<Entry> ModelWalk(const uint8_t* bytes, uint64_t total, uint64_t start) {
  std::vector<Entry> entries;
  uint64_t p = start;
  int32_t window = 256;
  bool jump = true;
  for (;;) {
    if (p + 16 > total) break;
    if (p + static_cast<uint64_t>(window) > total) window = 32;
    if (p + static_cast<uint64_t>(window) > total) break;
    uint32_t length = 0;
    int32_t found = Scan(bytes + p, total - p, window, &length);
    if (found < 0) {
      if (jump) {
        jump = false;
        p = start + Be32(bytes + p);
        window = 32;
        continue;
      }
      if (p % 4 == 0) break;
      const uint64_t aligned = p + 4 - p % 4;
      found = Scan(bytes + aligned, total - aligned, window, &length);
      if (found < 0) break;
      p = aligned;
    }
    const uint64_t at = p + static_cast<uint64_t>(found);
    if (at + length > total) break;
    entries.push_back(Entry{static_cast<uint32_t>(at), length});
    p = at + length;
    window = 32;
    jump = false;
  }
  return entries;
}

std::string EntryName(uint32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%03u.KVR", index);
  return name;
}

// The record listed for entry `index`, built field by field in this build's layout.
std::string Record(const fixtures::FileInfoLayout& layout, const Entry& e, uint32_t index) {
  const fixtures::Bytes r = fixtures::ListedRecord(layout, e.position, e.length, index);
  return std::string(r.begin(), r.end());
}

// One input as the exports see it: `bytes` is the whole file or the whole block.
struct View {
  const char* buf;
  int32_t len;
  uint32_t flag;
  const uint8_t* bytes;
  uint64_t total;
  uint64_t start;
};

// GetArchiveInfo's records, checked against the model and the recognizer; empty when it fails.
std::vector<std::string> List(const View& v) {
  HLOCAL list = kMarker;
  const int32_t rc = GetArchiveInfo(v.buf, v.len, v.flag, &list);
  const std::vector<Entry> model = ModelWalk(v.bytes, v.total, v.start);
  std::vector<std::string> records;
  if (rc != Ok) {
    FUZZ_CHECK(rc == NoImage);  // a walk of good input ends cleanly: nothing was found
    FUZZ_CHECK(list == nullptr);
    FUZZ_CHECK(model.empty());
    fuzz::CheckNothingHeld(0);
    return records;
  }
  fuzz::CheckNothingHeld(1);
  const std::string block = fuzz::TakeBlock(list);
  fuzz::CheckNothingHeld(0);
  FUZZ_CHECK(block.size() % kRecord == 1 && block.back() == '\0');
  const size_t count = block.size() / kRecord;
  FUZZ_CHECK(count >= 1 && count == model.size());
  for (size_t k = 0; k < count; ++k) {
    const Entry& e = model[k];
    // Inside the input, an image there, of that image's length.
    FUZZ_CHECK(e.position >= v.start && uint64_t{e.position} + e.length <= v.total);
    FUZZ_CHECK(uint64_t{e.position} + 16 <= v.total);
    ImageHeaderInfo info;
    FUZZ_CHECK(RecognizeImageHeader(v.bytes + e.position, static_cast<uint32_t>(v.total - e.position), &info));
    FUZZ_CHECK(info.totalLength == e.length);
    records.push_back(block.substr(k * kRecord, kRecord));
    FUZZ_CHECK(records.back() == Record(fixtures::kFileInfo, e, static_cast<uint32_t>(k)));
  }
  return records;
}

// The record GetFileInfo leaves for `name`, after checking what a failure leaves.
int32_t Info(const View& v, const std::string& name, uint32_t extraFlag, std::string* record) {
  fuzz::ExactCopy exactName(reinterpret_cast<const uint8_t*>(name.c_str()), name.size() + 1);
  fileInfo info;
  std::memset(&info, 0xA5, sizeof info);
  const int32_t rc = GetFileInfo(v.buf, v.len, exactName.address(), v.flag | extraFlag, &info);
  fuzz::CheckNothingHeld(0);
  record->assign(reinterpret_cast<const char*>(&info), sizeof info);
  if (rc != Ok) FUZZ_CHECK(*record == std::string(kRecord, '\0'));
  return rc;
}

// GetFile of a listed entry, from the file by position and from the block that starts at it.
void CheckGetFile(const View& v, const Entry& e) {
  const std::string want(reinterpret_cast<const char*>(v.bytes + e.position), e.length);
  const bool fromFile = !IsMemoryInput(v.flag);
  HLOCAL out = kMarker;
  int32_t rc;
  uint64_t after = v.total - e.position;  // bytes from the entry to the end of the input
  if (fromFile) {
    rc = GetFile(v.buf, static_cast<int32_t>(e.position), reinterpret_cast<char*>(&out), kFileToMemory, nullptr, 0);
  } else {
    fuzz::ExactCopy block(v.bytes + e.position, static_cast<size_t>(after));
    rc = GetFile(block.address(), block.length(), reinterpret_cast<char*>(&out), kMemoryToMemory, nullptr, 0);
    FUZZ_CHECK(std::memcmp(block.data(), v.bytes + e.position, block.size()) == 0);
  }
  // A file entry needs 16 bytes to read its header; a memory entry a block of 160.
  const int32_t expected = fromFile ? (after >= 16 ? Ok : FileError) : (after >= 160 ? Ok : NoImage);
  FUZZ_CHECK(rc == expected);
  if (rc != Ok) {
    FUZZ_CHECK(out == kMarker);
    fuzz::CheckNothingHeld(0);
    return;
  }
  fuzz::CheckNothingHeld(1);
  FUZZ_CHECK(fuzz::TakeBlock(out) == want);
  fuzz::CheckNothingHeld(0);
}

// Names that are not plain listed names: short, wrong suffix, signs, spaces, other digits.
const char* const kOddNames[32] = {
    "",         "0",        "000.KV",   "00.KVR",  "0000.KVR", "1000.KVR", "001.KVP",  "001,KVR",
    "001.KV",   "  1.KVR",  "\t\v2.KVR", "+01.KVR", "-01.KVR",  "-00.KVR",  "+-1.KVR",  "abc.KVR",
    "1x2.KVR",  "0012.KVR", "001.KVR.", "-1.KVR",   "001.kvr",  "001.KVr",  "001.\xCBVR", "002.KVR\xff",
    " -9.KVR",  "999.KVR",  "998.KVR",  "010.KVR", "0x1.KVR",  "1 2.KVR",  "\n\n\n.KVR", "001.\x0bVR"};

// The name asked for by option byte `options`, given the number of listed entries.
std::string ChosenName(uint8_t options, size_t entries) {
  const uint32_t k = options & 0x1F;
  switch ((options >> 5) & 3) {
    case 0:
      return EntryName(k);
    case 1: {
      std::string name = EntryName(k);
      for (size_t i = 4; i < name.size(); ++i) {
        if ((k >> (i - 4)) & 1) name[i] = static_cast<char>(name[i] - 'A' + 'a');
      }
      return name;
    }
    case 2:  // counted from the last entry, with characters after the name
      return EntryName(entries > k ? static_cast<uint32_t>(entries - 1 - k) : k) + "tail";
    default:
      return kOddNames[k];
  }
}

// Whether `have` is the suffix character `want`, as GetFileInfo compares them.
bool SuffixCharMatches(char have, char want, bool ignoreCase) {
  const bool letter = (have >= 'A' && have <= 'Z') || (have >= 'a' && have <= 'z');
  return have == want || (ignoreCase && letter && (have & ~0x20) == want);
}

bool SuffixAt(const std::string& name, size_t at, bool ignoreCase) {
  if (name.size() < at + 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    if (!SuffixCharMatches(name[at + i], ".KVR"[i], ignoreCase)) return false;
  }
  return true;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// The index a name asks for, by the two forms of listed names: four or more leading digits
// (1000.KVR on: no leading zero, then the suffix), or else the suffix at the 4th character and
// the index read like a C integer. False for a name of neither form; `*beyond` when the digits
// give a value past every 32-bit index.
bool ModelIndex(const std::string& name, bool ignoreCase, long long* index, bool* beyond) {
  *beyond = false;
  if (name.size() >= 4 && IsDigitChar(name[0]) && IsDigitChar(name[1]) && IsDigitChar(name[2]) &&
      IsDigitChar(name[3])) {
    size_t digits = 0;
    while (digits < name.size() && IsDigitChar(name[digits])) ++digits;
    if (name[0] == '0' || !SuffixAt(name, digits, ignoreCase)) return false;
    *beyond = digits > 10 || std::stoull(name.substr(0, digits)) > 0xFFFFFFFFull;
    *index = *beyond ? -1 : std::stoll(name.substr(0, digits));
    return true;
  }
  if (!SuffixAt(name, 3, ignoreCase)) return false;
  *index = std::strtol(name.substr(0, 3).c_str(), nullptr, 10);
  return true;
}

// The result and record GetFileInfo owes for `name` given the listing: 8 for a name of neither
// listed form, else the record of the index it gives, or 3 when there is none.
void CheckChosenName(const View& v, const std::vector<std::string>& records, const std::string& name,
                     bool ignoreCase) {
  std::string record;
  const int32_t rc = Info(v, name, ignoreCase ? IgnoreCaseBit : 0, &record);
  long long index = 0;
  bool beyond = false;
  if (!ModelIndex(name, ignoreCase, &index, &beyond)) {
    FUZZ_CHECK(rc == BadArgument);
    return;
  }
  if (!beyond && index >= 0 && static_cast<size_t>(index) < records.size()) {
    FUZZ_CHECK(rc == Ok && record == records[static_cast<size_t>(index)]);
  } else {
    FUZZ_CHECK(rc == NoImage);
  }
}

// Names of four or more digits, listed or not, one of which each input is asked for.
const char* const kLongNames[8] = {"1000.KVR",  "1001.kvr", "01000.KVR",      "1000.KV",
                                   "1000xKVR",  "12345.KVR", "4294968296.KVR", "99999999999999999999.KVR"};

// Every check on one input; returns its records.
std::vector<std::string> CheckInput(const View& v, uint8_t nameOptions) {
  const std::vector<std::string> records = List(v);
  const std::vector<Entry> entries = ModelWalk(v.bytes, v.total, v.start);
  for (size_t k = 0; k < entries.size(); ++k) {
    const size_t crossChecked = IsMemoryInput(v.flag) ? kMemoryCrossChecked : kFileCrossChecked;
    if (k >= crossChecked && k + 1 != entries.size()) continue;
    // Every listed name is answered with its record, from 1000.KVR on too.
    std::string record;
    FUZZ_CHECK(Info(v, EntryName(static_cast<uint32_t>(k)), 0, &record) == Ok);
    FUZZ_CHECK(record == records[k]);
    CheckGetFile(v, entries[k]);
  }
  std::string record;
  FUZZ_CHECK(Info(v, EntryName(static_cast<uint32_t>(entries.size())), 0, &record) == NoImage);
  CheckChosenName(v, records, ChosenName(nameOptions, records.size()), (nameOptions & 0x80) != 0);
  CheckChosenName(v, records, kLongNames[nameOptions & 7], (nameOptions & 0x80) != 0);
  return records;
}

// The entry a listed record describes.
Entry EntryOf(const std::string& record) {
  const fixtures::FileInfoLayout& layout = fixtures::kFileInfo;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record.data());
  return Entry{static_cast<uint32_t>(fixtures::ReadLe(bytes + layout.position, layout.numberWidth)),
               static_cast<uint32_t>(fixtures::ReadLe(bytes + layout.compsize, layout.numberWidth))};
}

// The records of a listing with every position moved by `by`.
std::vector<std::string> Shifted(const std::vector<std::string>& records, uint32_t by) {
  std::vector<std::string> out;
  for (size_t k = 0; k < records.size(); ++k) {
    Entry e = EntryOf(records[k]);
    e.position += by;
    out.push_back(Record(fixtures::kFileInfo, e, static_cast<uint32_t>(k)));
  }
  return out;
}

// The wide listing of the same block: the same result, and the same entries in wide records.
void CheckWideListing(const fuzz::ExactCopy& input, const std::vector<std::string>& records) {
  HLOCAL list = kMarker;
  const int32_t rc = GetArchiveInfoW(reinterpret_cast<const WideChar*>(input.data()), input.length(),
                                     kMemoryInput, &list);
  if (records.empty()) {
    FUZZ_CHECK(rc == NoImage && list == nullptr);
    return;
  }
  FUZZ_CHECK(rc == Ok);
  const std::string block = fuzz::TakeBlock(list);
  const fixtures::FileInfoLayout& wide = fixtures::kFileInfoW;
  FUZZ_CHECK(block.size() == records.size() * wide.size + 1 && block.back() == '\0');
  for (size_t k = 0; k < records.size(); ++k) {
    FUZZ_CHECK(block.compare(k * wide.size, wide.size, Record(wide, EntryOf(records[k]), static_cast<uint32_t>(k))) == 0);
  }
  fuzz::CheckNothingHeld(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t offset = data[0] % 64;
  const uint8_t nameOptions = data[1];
  fuzz::ExactCopy input(data + 2, size - 2);
  PortableResetCalls();

  const View memory{input.address(), input.length(), kMemoryInput, input.data(), input.size(), 0};
  const std::vector<std::string> fromMemory = CheckInput(memory, nameOptions);
  CheckWideListing(input, fromMemory);

  const std::string path = fuzz::WriteInputFile(input.data(), input.size(), 0);
  const View file{path.c_str(), 0, kFileInput, input.data(), input.size(), 0};
  const std::vector<std::string> fromFile = CheckInput(file, nameOptions);
  // Positions are absolute in both, so the two listings are the same records.
  FUZZ_CHECK(fromFile == fromMemory);

  if (offset != 0) {
    std::vector<uint8_t> moved(offset + input.size(), 0);
    std::memcpy(moved.data() + offset, input.data(), input.size());
    const std::string movedPath = fuzz::WriteInputFile(input.data(), input.size(), offset);
    const View at{movedPath.c_str(), static_cast<int32_t>(offset), kFileInput, moved.data(), moved.size(), offset};
    const std::vector<std::string> fromMoved = CheckInput(at, nameOptions);
    // Multiples of 4 are counted from the file's start: a start on them changes nothing else.
    if (offset % 4 == 0) FUZZ_CHECK(fromMoved == Shifted(fromMemory, offset));
  }
  return 0;
}
