// GetArchiveInfo and GetFileInfo, in both widths: a pack listed as numbered entries, one per image
// the walk finds.
#include <cstring>

#include "block_read.h"
#include "entry_name.h"
#include "entry_record.h"
#include "host_input.h"
#include "pack_scan.h"
#include "platform.h"
#include "result_codes.h"
#include "tobek_exports.h"

namespace {

// The smallest memory blocks each export looks at.
constexpr uint32_t kListingMinBlock = 22;
constexpr uint32_t kEntryInfoMinBlock = 16;

// The pack to walk: an open file, or the host's block read in place.
struct OpenedPack {
  PlatformFile file = kInvalidFile;  // file input only; closed by CloseOpenedPack
  const uint8_t* memory = nullptr;
  uint32_t total = 0;
  uint32_t start = 0;
};

// Memory input shorter than `minBlock` is TooShort; a file that cannot be opened or sized gives
// ReadFailed. On Done a file is open until CloseOpenedPack.
Reason OpenPack(const HostInput& input, uint32_t minBlock, OpenedPack* pack) {
  if (input.memory) {
    if (input.length < minBlock) return Reason::TooShort;
    pack->memory = input.bytes;
    pack->total = input.length;
    return Reason::Done;
  }
  const Reason why = OpenPackFile(input.path, &pack->file, &pack->total);
  if (why != Reason::Done) return why;
  // A negative offset is one of 2^31 or more: beyond any file we can walk.
  pack->start = static_cast<uint32_t>(input.offset);
  return Reason::Done;
}

Reason Walk(const OpenedPack& pack, PackAction action, void* context) {
  if (pack.memory != nullptr) {
    return WalkPack(MemoryPackInput(pack.memory, pack.total), 0, action, context);
  }
  return WalkFilePack(pack.file, pack.total, pack.start, action, context);
}

void CloseOpenedPack(const OpenedPack& pack) {
  if (pack.file != kInvalidFile) PlatformClose(pack.file);
}

// ---- GetArchiveInfo ----

// The list block grows geometrically: a resize may copy the whole block, so growing it by one
// record per entry would make a listing cost the square of its entries. Its capacity doubles from
// this many records, and one last resize trims it to exactly the records written.
constexpr uint32_t kFirstListCapacity = 16;

struct Listing {
  uint32_t recordSize;  // of the records the export hands out
  HLOCAL block;       // the list block, replaced by each resize
  uint32_t capacity;  // records the block has room for
  uint32_t written;   // records in it
  bool failed;        // a resize or a lock failed: the listing is worthless
};

// Resizes the list block to room for `records` records and the zero byte that ends the list.
// On failure the old block is unchanged and still ours to free.
bool ResizeList(Listing& listing, uint32_t records) {
  uint32_t length = 0;
  if (!ListBlockLength(records, listing.recordSize, &length)) return false;
  const HLOCAL resized = PlatformLocalReAlloc(listing.block, length);
  if (resized == nullptr) return false;
  listing.block = resized;
  listing.capacity = records;
  return true;
}

// Room for one more record: the capacity doubles, up to the most records a list block whose
// length fits in 32 bits can hold.
bool MakeRoom(Listing& listing) {
  if (listing.written < listing.capacity) return true;
  const uint32_t kMostRecords = (UINT32_MAX - 1) / listing.recordSize;
  if (listing.written >= kMostRecords) return false;
  const uint64_t doubled = listing.capacity == 0 ? kFirstListCapacity : uint64_t{listing.capacity} * 2;
  return ResizeList(listing, static_cast<uint32_t>(doubled < kMostRecords ? doubled : kMostRecords));
}

// Writes the entry's record into the list block, growing it first where it is full. The block
// is locked only while the record is written, so the next resize may move it. The bytes after
// the records are zero: every resize zero-fills what it adds.
template <typename Record>
WalkStep AppendRecord(void* context, const PackEntry& entry, uint32_t index) {
  Listing& listing = *static_cast<Listing*>(context);
  if (!MakeRoom(listing)) {
    listing.failed = true;
    return WalkStep::Stop;
  }
  uint8_t* bytes = static_cast<uint8_t*>(PlatformLocalLock(listing.block));
  if (bytes == nullptr) {
    listing.failed = true;
    return WalkStep::Stop;
  }
  Record record;
  BuildEntryRecord(entry, index, &record);
  std::memcpy(bytes + size_t{index} * sizeof record, &record, sizeof record);
  PlatformLocalUnlock(listing.block);
  ++listing.written;
  return WalkStep::GoOn;
}

// ---- GetFileInfo ----

template <typename Record>
struct EntryQuery {
  int64_t wanted;  // negative, or beyond every 32-bit index, for none
  bool found;
  Record record;
};

template <typename Record>
WalkStep MatchEntry(void* context, const PackEntry& entry, uint32_t index) {
  EntryQuery<Record>& query = *static_cast<EntryQuery<Record>*>(context);
  if (query.wanted != int64_t{index}) return WalkStep::GoOn;
  BuildEntryRecord(entry, index, &query.record);
  query.found = true;
  return WalkStep::Stop;
}

// GetArchiveInfo in either width: `Record` is the record the export hands out.
template <typename Record>
Reason ListArchive(const HostInput& input, HLOCAL* outList) {
  *outList = nullptr;
  OpenedPack pack;
  const Reason opened = OpenPack(input, kListingMinBlock, &pack);
  if (opened != Reason::Done) return opened;
  // One byte to begin with: the zero that ends an empty list.
  const HLOCAL block = PlatformLocalAlloc(1);
  if (block == nullptr) {
    CloseOpenedPack(pack);
    return Reason::NoMemory;
  }
  Listing listing{sizeof(Record), block, 0, 0, false};
  const Reason walked = Walk(pack, AppendRecord<Record>, &listing);
  CloseOpenedPack(pack);
  // The host receives a block of exactly the records and the byte that ends the list.
  if (walked == Reason::Done && !listing.failed && listing.written != 0 &&
      listing.written != listing.capacity && !ResizeList(listing, listing.written)) {
    listing.failed = true;
  }
  // A listing cut short by a failure would show the host a pack with entries missing: nothing is
  // listed then, whatever ended the walk.
  if (walked != Reason::Done || listing.failed || listing.written == 0) {
    PlatformLocalFree(listing.block);
    return Reason::NothingListed;
  }
  *outList = listing.block;
  return Reason::Done;
}

// GetFileInfo in either width: the entry name and the record are the export's own.
template <typename Char, typename Record>
Reason QueryEntry(const HostInput& input, const Char* entryName, uint32_t flag, Record* entryInfo) {
  // The host's record reads as "no entry" on every result but 0.
  std::memset(entryInfo, 0, sizeof *entryInfo);
  EntryQuery<Record> query;
  query.found = false;
  Reason why = ParseEntryName(entryName, (flag & IgnoreCaseBit) != 0, &query.wanted);
  if (why != Reason::Done) return why;
  OpenedPack pack;
  why = OpenPack(input, kEntryInfoMinBlock, &pack);
  if (why != Reason::Done) return why;
  why = Walk(pack, MatchEntry<Record>, &query);
  CloseOpenedPack(pack);
  if (query.found) {
    std::memcpy(entryInfo, &query.record, sizeof query.record);
    return Reason::Done;
  }
  return why != Reason::Done ? why : Reason::NoSuchEntry;
}

int32_t Answer(Reason why) { return ResultFor(Answering::TobekListing, why); }

}  // namespace

extern "C" {

int32_t PLUGIN_CALL GetArchiveInfo(const char* buf, LongPtr len, uint32_t flag, HLOCAL* outList) {
  return Answer(ListArchive<fileInfo>(InputOf(buf, len, flag), outList));
}

int32_t PLUGIN_CALL GetArchiveInfoW(const WideChar* buf, LongPtr len, uint32_t flag, HLOCAL* outList) {
  return Answer(ListArchive<fileInfoW>(InputOf(buf, len, flag), outList));
}

int32_t PLUGIN_CALL GetFileInfo(const char* buf, LongPtr len, const char* entryName, uint32_t flag,
                                fileInfo* entryInfo) {
  return Answer(QueryEntry(InputOf(buf, len, flag), entryName, flag, entryInfo));
}

int32_t PLUGIN_CALL GetFileInfoW(const WideChar* buf, LongPtr len, const WideChar* entryName,
                                 uint32_t flag, fileInfoW* entryInfo) {
  return Answer(QueryEntry(InputOf(buf, len, flag), entryName, flag, entryInfo));
}

}  // extern "C"
