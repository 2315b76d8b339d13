// GetFile: one entry's bytes, exactly as stored, copied to a file or into a block for the host.
//
// The entry is named by its position. Its length comes from the image header found there; the
// pack is not walked, except to find the entry's listed name when the host gives a folder to
// extract into. With file input the whole entry is read and the pack file closed before the
// output is created, so no two files are ever open at once.
#include <cstring>

#include "block_read.h"
#include "entry_name.h"
#include "host_input.h"
#include "kvr_picture.h"
#include "pack_scan.h"
#include "platform.h"
#include "result_codes.h"
#include "tobek_exports.h"

namespace {

// Memory input shorter than this is refused before its header is looked at.
constexpr uint32_t kMinMemoryEntryBlock = 160;

// The longest path the system's file calls take, with its terminating zero: bytes for an ANSI
// path, UTF-16 units for a wide one.
constexpr uint32_t kMaxPathUnits = 260;

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The entry in hand: `bytes` holds `length` bytes; `block` is the locked entry block they lie in,
// or null when they are the host's own memory block.
struct EntryBytes {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  HLOCAL block = nullptr;
};

void ReleaseEntry(const EntryBytes& entry) {
  if (entry.block == nullptr) return;
  PlatformLocalUnlock(entry.block);
  PlatformLocalFree(entry.block);
}

bool IsSeparator(uint32_t c) { return c == '\\' || c == '/'; }

// Whether a folder path of `length` units already ends in a separator. A wide path's last unit
// tells. An ANSI path is read as the system reads it: in a double-byte code page (Japanese,
// Chinese, Korean) the second byte of a character may be 0x5C, the byte of a backslash, so the
// string is walked character by character from its start and only a last character of one byte
// can be a separator.
bool EndsWithSeparator(const WideChar* path, uint32_t length) {
  return length > 0 && IsSeparator(path[length - 1]);
}
bool EndsWithSeparator(const char* path, uint32_t length) {
  uint32_t last = 0;  // where the last character begins
  for (uint32_t i = 0; i < length; i += (PlatformIsLeadByte(static_cast<uint8_t>(path[i])) ? 2 : 1)) last = i;
  return length > 0 && last == length - 1 && IsSeparator(static_cast<uint8_t>(path[last]));
}

// `folder`, a separator unless it already ends with one, and the ASCII `name`, into `path`, in
// the folder's width. WriteFailed when the joined path does not fit.
template <typename Char>
Reason JoinPath(const Char* folder, const char* name, Char (&path)[kMaxPathUnits]) {
  uint32_t length = 0;
  for (const Char* p = folder; *p != 0; ++p) {
    if (length + 1 >= kMaxPathUnits) return Reason::WriteFailed;
    path[length++] = *p;
  }
  if (length > 0 && !EndsWithSeparator(path, length)) {
    if (length + 1 >= kMaxPathUnits) return Reason::WriteFailed;
    path[length++] = static_cast<Char>(kPathSeparator);
  }
  for (const char* p = name; *p != '\0'; ++p) {
    if (length + 1 >= kMaxPathUnits) return Reason::WriteFailed;
    path[length++] = static_cast<Char>(*p);
  }
  path[length] = 0;
  return Reason::Done;
}

// Room for a folder joined with an entry name, in either width.
struct JoinedPath {
  char narrow[kMaxPathUnits];
  WideChar wide[kMaxPathUnits];
  HostPath path;
};

Reason JoinFolderPath(const HostPath& folder, const char* name, JoinedPath* joined) {
  if (folder.wide != nullptr) {
    joined->path = WidePath(joined->wide);
    return JoinPath(folder.wide, name, joined->wide);
  }
  joined->path = NarrowPath(joined->narrow);
  return JoinPath(folder.narrow, name, joined->narrow);
}

struct NameSearch {
  uint32_t position;
  bool found;
  uint32_t index;
};

WalkStep FindEntryAt(void* context, const PackEntry& entry, uint32_t index) {
  NameSearch& search = *static_cast<NameSearch*>(context);
  if (entry.position == search.position) {
    search.found = true;
    search.index = index;
    return WalkStep::Stop;
  }
  // Entries come in order of position: once past it, none will match.
  return entry.position > search.position ? WalkStep::Stop : WalkStep::GoOn;
}

// The path of the entry at `position` inside `folder`, named as the listing of the whole file
// (walked from offset 0) names it. NoSuchEntry when no listed entry begins there.
Reason ListedPathInFolder(PlatformFile file, uint32_t fileSize, uint32_t position,
                           const HostPath& folder, JoinedPath* path) {
  NameSearch search{position, false, 0};
  WalkFilePack(file, fileSize, 0, FindEntryAt, &search);
  if (!search.found) return Reason::NoSuchEntry;
  char name[kEntryNameCapacity];
  FormatEntryName(search.index, name);
  return JoinFolderPath(folder, name, path);
}

// File input: reads the entry at `position` of the pack file `name` into a new locked block.
// With `folder` (file output into an existing folder) the entry's path in it is found too,
// while the pack file is still open. The file is closed on every path; on failure no block is
// left either.
Reason ReadFileEntry(const HostPath& name, int32_t position, const HostPath* folder,
                     JoinedPath* path, EntryBytes* entry) {
  const PlatformFile file = PlatformOpenRead(name, false);
  if (file == kInvalidFile) return Reason::ReadFailed;
  uint8_t header[kHeaderProbeBytes];
  uint32_t size = 0;
  Reason why = ReadBlockAt(file, position, kHeaderProbeBytes, header, nullptr, &size);
  if (why != Reason::Done) {
    PlatformClose(file);
    return why;
  }
  // The read succeeded, so `position` is not negative and 16 bytes follow it. The image must end
  // within the file.
  const uint32_t here = static_cast<uint32_t>(position);
  ImageHeaderInfo info;
  if (!RecognizeImageHeader(header, size - here, &info)) {
    PlatformClose(file);
    return Reason::NotAPicture;
  }
  const HLOCAL block = PlatformLocalAlloc(info.totalLength);
  if (block == nullptr) {
    PlatformClose(file);
    return Reason::NoMemory;
  }
  uint8_t* bytes = static_cast<uint8_t*>(PlatformLocalLock(block));
  if (bytes == nullptr) {
    PlatformLocalFree(block);
    PlatformClose(file);
    return Reason::LockFailed;
  }
  why = ReadBlockAt(file, position, info.totalLength, bytes, nullptr, nullptr);
  if (why == Reason::Done && folder != nullptr) why = ListedPathInFolder(file, size, here, *folder, path);
  PlatformClose(file);
  if (why != Reason::Done) {
    PlatformLocalUnlock(block);
    PlatformLocalFree(block);
    return why;
  }
  entry->bytes = bytes;
  entry->length = info.totalLength;
  entry->block = block;
  return Reason::Done;
}

// Memory input: the entry is the image at the start of the host's block, read in place.
Reason FindMemoryEntry(const uint8_t* block, uint32_t length, EntryBytes* entry) {
  if (length < kMinMemoryEntryBlock) return Reason::TooShort;
  ImageHeaderInfo info;
  if (!RecognizeImageHeader(block, length, &info)) return Reason::NotAPicture;
  entry->bytes = block;
  entry->length = info.totalLength;
  return Reason::Done;
}

// Creates (or replaces) the file `path` and writes the entry with one write. A failed write
// leaves the file with whatever reached it.
Reason WriteEntryFile(const HostPath& path, const EntryBytes& entry) {
  const PlatformFile file = PlatformCreateWrite(path);
  if (file == kInvalidFile) return Reason::WriteFailed;
  uint32_t put = 0;
  const bool written = PlatformWrite(file, entry.bytes, entry.length, &put);
  PlatformClose(file);
  return written && put == entry.length ? Reason::Done : Reason::WriteFailed;
}

// Memory output: the entry block, filled and unlocked, ready to hand over. In memory input the
// bytes are copied into a new block first.
Reason MakeEntryBlock(const EntryBytes& entry, HLOCAL* block) {
  if (entry.block != nullptr) {
    PlatformLocalUnlock(entry.block);
    *block = entry.block;
    return Reason::Done;
  }
  const HLOCAL copy = PlatformLocalAlloc(entry.length);
  if (copy == nullptr) return Reason::NoMemory;
  void* bytes = PlatformLocalLock(copy);
  if (bytes == nullptr) {
    PlatformLocalFree(copy);
    return Reason::LockFailed;
  }
  std::memcpy(bytes, entry.bytes, entry.length);
  PlatformLocalUnlock(copy);
  *block = copy;
  return Reason::Done;
}

// GetFile in either width. `dest` is the host's HLOCAL variable for memory output; `destPath` the
// same argument read as the path of the file or folder for file output.
Reason ExtractEntry(const HostInput& input, void* dest, const HostPath& destPath, uint32_t flag,
                    ProgressCallback progress, LongPtr lData) {
  if (progress != nullptr && progress(0, 1, lData) != 0) return Reason::Cancelled;
  const bool fileOutput = !IsMemoryOutput(flag);

  // Viewers pass the folder to extract into, where the entry appears under its listed name; a
  // path that is not a folder is the file to create.
  JoinedPath folderPath;
  HostPath outputPath = destPath;
  EntryBytes entry;
  if (input.memory) {
    const Reason why = FindMemoryEntry(input.bytes, input.length, &entry);
    if (why != Reason::Done) return why;
    // A memory block has no listing to take a name from.
    if (fileOutput && PlatformIsFolder(destPath)) return Reason::NoSuchEntry;
  } else {
    const bool intoFolder = fileOutput && PlatformIsFolder(destPath);
    const Reason why =
        ReadFileEntry(input.path, input.offset, intoFolder ? &destPath : nullptr, &folderPath, &entry);
    if (why != Reason::Done) return why;
    if (intoFolder) outputPath = folderPath.path;
  }

  if (fileOutput) {
    const Reason why = WriteEntryFile(outputPath, entry);
    ReleaseEntry(entry);
    if (why != Reason::Done) return why;
  } else {
    HLOCAL block = nullptr;
    const Reason why = MakeEntryBlock(entry, &block);
    if (why != Reason::Done) return why;
    std::memcpy(dest, &block, sizeof block);  // the host's HLOCAL variable
  }
  if (progress != nullptr) progress(1, 1, lData);  // the entry is delivered; the answer is moot
  return Reason::Done;
}

int32_t Answer(Reason why) { return ResultFor(Answering::TobekFile, why); }

}  // namespace

extern "C" int32_t PLUGIN_CALL GetFile(const char* src, LongPtr len, char* dest, uint32_t flag,
                                       ProgressCallback progress, LongPtr lData) {
  return Answer(ExtractEntry(InputOf(src, len, flag), dest, NarrowPath(dest), flag, progress, lData));
}

extern "C" int32_t PLUGIN_CALL GetFileW(const WideChar* src, LongPtr len, WideChar* dest,
                                        uint32_t flag, ProgressCallback progress, LongPtr lData) {
  return Answer(ExtractEntry(InputOf(src, len, flag), dest, WidePath(dest), flag, progress, lData));
}
