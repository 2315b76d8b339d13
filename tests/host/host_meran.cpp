// Meran under a real loader: every export through the Windows API as a viewer calls it, in the
// form of the run (ANSI or wide), with the records in the layout of the build's width.
#include <algorithm>
#include <cstring>

#include "host_harness.h"
#include "kvr_fixtures.h"
#include "record_layout.h"

using fixtures::Bytes;
using fixtures::Variant;

namespace {

// The order matters: the cases call an export by its place here counted from one, so meran[1] is
// GetPluginInfo and meran[5] is GetPreview. A name moved in this list would send those calls to
// another function.
const char* const kMeranExports[5] = {"GetPluginInfo", "IsSupported", "GetPictureInfo", "GetPicture",
                                      "GetPreview"};

// The records are raw byte vectors, so fields are picked out by byte offset instead of through a
// struct, and the cast gives them back their sign.
int32_t Le32(const uint8_t* p) { return static_cast<int32_t>(fixtures::ReadLe(p, 4)); }
int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(fixtures::ReadLe(p, 2)); }

std::string FileWith(const std::string& name, const Bytes& image, size_t offset) {
  return fixtures::ScratchFileWith(name, image, offset);
}

// Bytes per character in the text buffers: lengths passed to and returned by the exports count
// characters, so buffer offsets have to be multiplied by this.
size_t UnitWidth(host::Form form) { return form == host::Form::Wide ? 2 : 1; }

// Asks for each text by index, then checks the returned count, the characters within that count
// and the untouched fill behind them.
HOST_CASE(MeranLoadsAndNamesItself) {
  host::Plugin meran = host::LoadPlugin(context.meranPath, kMeranExports, context.form);
  if (meran.module == nullptr) return;
  // The wanted count includes the terminating zero when it fits: "00IN" gives 5 with room for 64,
  // but 4 with room for 4, where the text fills the buffer and no zero follows. Index 4 has no
  // text and gives 0.
  const struct {
    int32_t index, size, want;
    const char* text;
  } cases[] = {{0, 64, 5, "00IN"}, {1, 64, 26, "KVR to DIB filter ver0.03"}, {2, 64, 6, "*.KVR"},
               {3, 64, 4, "KVR"},  {0, 4, 4, "00IN"},  {4, 64, 0, ""}};
  const size_t width = UnitWidth(context.form);
  for (const auto& c : cases) {
    // The size counts characters of the export's width; one character more shows an overrun.
    std::vector<uint8_t> text(65 * width, '#');
    const int32_t have = host::Invoke(meran[1], "GetPluginInfo", c.index, text.data(), c.size);
    CHECK(have == c.want) << "GetPluginInfo(" << c.index << "): have " << have << ", want " << c.want;
    // A zero or negative result counts as nothing copied, which keeps the substring and iterator
    // arithmetic below from going negative.
    const size_t copied = have > 0 ? static_cast<size_t>(have) : 0;
    const std::string full = std::string(c.text) + '\0';
    // The expected text is cut to the returned count, so a wrong count is reported by the check
    // above and this one judges the characters alone. With a count of 4 it compares "00IN", with 5
    // also the zero.
    CHECK(host::Narrow(text, context.form, copied) == full.substr(0, copied)) << "index " << c.index;
    // Compared byte by byte, so half a wide character too many is noticed as well. In the wide
    // form a count of 4 leaves bytes 8 to 129 that must still be '#'.
    CHECK(std::all_of(text.begin() + static_cast<std::ptrdiff_t>(copied * width), text.end(), [](uint8_t b) { return b == '#'; }))
        << "index " << c.index << ": wrote past the count";
    // The text is narrowed first so that ANSI and wide runs produce the same answer. The size is
    // part of the label because index 0 is asked twice.
    host::Answer("GetPluginInfo " + std::to_string(c.index) + "/" + std::to_string(c.size),
                 std::to_string(have) + " " + host::Narrow(text, context.form, copied));
  }
  const int32_t preview = host::Invoke(meran[5], "GetPreview", 0, 0, 0, 0, 0, 0, 0);
  CHECK(preview == -1) << "GetPreview";
  host::Answer("GetPreview", std::to_string(preview));
  host::UnloadPlugin(meran);
}

// The last argument of IsSupported may be a file handle or a pointer to the head of the file; both
// ways must give the same verdict on a real picture and on 4000 bytes of 'x'.
HOST_CASE(MeranIsSupportedThroughAHandleAndAHeadBuffer) {
  host::Plugin meran = host::LoadPlugin(context.meranPath, kMeranExports, context.form);
  if (meran.module == nullptr) return;
  const Bytes image = fixtures::MakeImage(Variant::Long8, 20, 10);
  const std::string good = FileWith("meran-good.kvr", image, 0);
  const std::string bad = FileWith("meran-bad.kvr", Bytes(4000, 'x'), 0);
  // The second member is the wanted return value and also selects the checks and the answer label
  // that apply to the good file alone.
  for (const auto& c : {std::make_pair(good, 1), std::make_pair(bad, 0)}) {
    const host::HostString name(context.form, c.first);
    HANDLE file = CreateFileA(c.first.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(file != INVALID_HANDLE_VALUE) << "cannot open " << c.first;
    // Windows maps no user memory in the lowest 64 KiB, so a value below 0x10000 cannot be a
    // buffer pointer. The handle has to lie in that range for this call to exercise the handle
    // input.
    CHECK((reinterpret_cast<uintptr_t>(file) >> 16) == 0) << "the handle does not look like a handle";
    const int32_t have = host::Invoke(meran[2], "IsSupported", name.data(), file);
    CHECK(have == c.second) << "IsSupported with a handle on " << c.first << ": have " << have;
    if (c.second == 1) {
      // Moving by 0 from the current position just reports it. An accepted file must be left 16
      // bytes in; for a rejected one no position is demanded.
      CHECK(SetFilePointer(file, 0, nullptr, FILE_CURRENT) == 16) << "the handle is not at 16";
    }
    // This and the close below succeed only while the handle is still open, which shows that the
    // plug-in left it to its owner.
    CHECK(GetFileSize(file, nullptr) != INVALID_FILE_SIZE) << "the handle no longer works";
    CHECK(CloseHandle(file)) << "the handle was closed by the plug-in";

    // A 2 KiB buffer with the head of the file, as viewers pass it.
    const Bytes content = fixtures::ReadFileBytes(c.first);
    // A file shorter than 2048 bytes leaves zeros behind its content, and a longer one is cut: of
    // the 4000 bytes in the bad file, the first 2048 are passed.
    std::vector<uint8_t> head(2048, 0);
    std::memcpy(head.data(), content.data(), std::min<size_t>(content.size(), head.size()));
    const int32_t fromBuffer = host::Invoke(meran[2], "IsSupported", name.data(), head.data());
    CHECK(fromBuffer == c.second) << "IsSupported with a head buffer: have " << fromBuffer;
    host::Answer(c.second ? "good" : "bad", std::to_string(have) + " " + std::to_string(fromBuffer));
  }
  host::UnloadPlugin(meran);
}

// Each variant is asked for three times: from the file at offset 300 where the image lies, from
// memory, and from the file at offset 0 where no image begins.
HOST_CASE(MeranGetPictureInfoFromFileAndMemory) {
  host::Plugin meran = host::LoadPlugin(context.meranPath, kMeranExports, context.form);
  if (meran.module == nullptr) return;
  const fixtures::PictureInfoLayout& layout = fixtures::kPictureInfo;
  for (Variant variant : fixtures::kAllVariants) {
    const Bytes image = fixtures::MakeImage(variant, 30, 22);
    const host::HostString path(context.form, FileWith("meran-info.kvr", image, 300));
    for (int input = 0; input < 3; ++input) {
      // The fill shows which bytes the plug-in wrote, and the 4 extra bytes stand guard behind the
      // record.
      std::vector<uint8_t> record(layout.size + 4, 0xA5);
      int32_t rc;
      // The second argument changes meaning with the flag: an offset into the file for 0, the
      // length of the buffer for 1.
      if (input == 0) rc = host::Invoke(meran[3], "GetPictureInfo", path.data(), 300, 0, record.data());
      else if (input == 1) rc = host::Invoke(meran[3], "GetPictureInfo", image.data(), image.size(), 1, record.data());
      else rc = host::Invoke(meran[3], "GetPictureInfo", path.data(), 0, 0, record.data());  // no image at 0
      const std::string what = std::string(fixtures::VariantName(variant)) + (input == 0 ? " file at 300" : input == 1 ? " memory" : " file at 0");
      // This runs before the return code is looked at, so the failing input is answered too. Its
      // untouched fill reads as -1515870811 for width and height and -23131 for the depth, which
      // is the same in every run.
      host::Answer(what, std::to_string(rc) + " " + std::to_string(Le32(&record[8])) + "x" + std::to_string(Le32(&record[12])) +
                             " depth " + std::to_string(Le16(&record[20])));
      if (input == 2) {
        CHECK(rc == 3) << what << ": have " << rc;
        CHECK(record[0] == 0xA5) << "record written on failure";
        continue;
      }
      CHECK(rc == 0) << what << ": have " << rc;
      CHECK(Le32(&record[0]) == 0 && Le32(&record[4]) == 0) << "left/top";
      CHECK(Le32(&record[8]) == 30 && Le32(&record[12]) == 22) << "width/height";
      CHECK(Le16(&record[16]) == 0 && Le16(&record[18]) == 0) << "densities";
      CHECK(Le16(&record[20]) == fixtures::DepthOf(variant)) << "colorDepth " << Le16(&record[20]);
      // The bytes after the depth up to the end of the handle, the 64-bit padding included.
      CHECK(std::all_of(record.begin() + 22, record.begin() + static_cast<std::ptrdiff_t>(layout.size),
                        [](uint8_t b) { return b == 0; }))
          << what << ": padding or hInfo not zero";
      CHECK(record[layout.size] == 0xA5) << "wrote past the " << layout.size << "-byte record";
    }
  }
  uint8_t record[32];
  const host::HostString missing(context.form, "Z:\\no\\such\\file.kvr");
  // A file that cannot be opened gives 6, unlike the 3 above for a file that opens but holds no
  // picture at the offset.
  const int32_t rc = host::Invoke(meran[3], "GetPictureInfo", missing.data(), 0, 0, record);
  CHECK(rc == 6) << "missing file";
  host::Answer("missing file", std::to_string(rc));
  host::UnloadPlugin(meran);
}

// Decodes through the DLL and compares both blocks with the reference bitmap.
void CheckDecode(const host::Plugin& meran, const Bytes& image, const void* buf, int32_t len,
                 uint32_t flag, const std::string& what) {
  // Both variables start with a made-up value that is no real handle, so they may be used as
  // blocks only after the call has returned 0.
  HLOCAL info = reinterpret_cast<HLOCAL>(0x5A5A5A5A), bits = info;
  host::ProgressLog log;
  const int32_t rc = host::Invoke(meran[4], "GetPicture", buf, len, flag, &info, &bits,
                                  &host::RecordProgress, host::LogData(&log));
  CHECK(rc == 0) << what << ": have " << rc;
  // Leaves before the blocks are taken, since after a failure the variables may still hold the
  // made-up value.
  if (rc != 0) {
    host::Answer(what, std::to_string(rc));
    return;
  }
  // A full decode reports steps 0, 1 and 2 out of 2, in that order and once each.
  CHECK(log.calls == (std::vector<int>{0, 1, 2}) && log.denominator == 2)
      << what << ": progress calls " << host::ToString(log.calls);
  // The reference works from the image itself, not from buf, which may be a path; memory and file
  // input are thus held to the same bitmap.
  const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(image);
  const std::vector<uint8_t> infoBlock = host::TakeLocalBlock(info, "info block");
  const std::vector<uint8_t> pixelBlock = host::TakeLocalBlock(bits, "pixel block");
  CHECK(infoBlock == want.info) << what << ": info block differs";
  CHECK(pixelBlock == want.pixels) << what << ": pixel block differs";
  // Digests stand in for the blocks, the largest of which comes from a picture of 2048 by 2048
  // pixels.
  host::Answer(what, "0 " + host::ToString(log.calls) + " " + host::Digest(infoBlock) + " " + host::Digest(pixelBlock));
}

HOST_CASE(MeranGetPictureMatchesTheReference) {
  host::Plugin meran = host::LoadPlugin(context.meranPath, kMeranExports, context.form);
  if (meran.module == nullptr) return;
  // The two largest are written with streaming stores in direct colour; 2043 pixels make rows of
  // 6129 bytes and 3 of padding, so each row starts at another alignment.
  const uint32_t shapes[][2] = {{1, 2}, {3, 3}, {7, 5}, {64, 48}, {2048, 2048}, {2043, 1400}};
  for (Variant variant : fixtures::kAllVariants) {
    for (const auto& shape : shapes) {
      // Long4 is left out for odd pixel counts: 3x3 (9) and 7x5 (35) are skipped, while 2043x1400
      // has an even product and stays.
      if (variant == Variant::Long4 && shape[0] * shape[1] % 2 == 1) continue;
      const Bytes image = fixtures::MakeImage(variant, shape[0], shape[1], shape[0] ^ shape[1]);
      if (image.size() < 16) continue;
      const std::string what = std::string(fixtures::VariantName(variant)) + " " +
                               std::to_string(shape[0]) + "x" + std::to_string(shape[1]);
      CheckDecode(meran, image, image.data(), static_cast<int32_t>(image.size()), 1, what + " from memory");
      const host::HostString at0(context.form, FileWith("meran-decode0.kvr", image, 0));
      CheckDecode(meran, image, at0.data(), 0, 0, what + " from a file");
      // Offset 77 is no multiple of 4 or 16, so the image starts off any such grid in the file.
      // The flag 0x0100 must still be taken as file input.
      const host::HostString at77(context.form, FileWith("meran-decode77.kvr", image, 77));
      CheckDecode(meran, image, at77.data(), 77, 0x0100, what + " from a file at 77");
    }
  }
  host::UnloadPlugin(meran);
}

// Stops the decode at each of its progress calls in turn, for file and memory input, and checks
// what the caller is left with.
HOST_CASE(MeranCancelsAtEachProgressCall) {
  host::Plugin meran = host::LoadPlugin(context.meranPath, kMeranExports, context.form);
  if (meran.module == nullptr) return;
  const Bytes image = fixtures::MakeImage(Variant::ShortDC, 40, 30);
  const std::string file = FileWith("meran-cancel.kvr", image, 0);
  const host::HostString path(context.form, file);
  // Stopping at step 0 or 1 returns 1 after one or two calls. Step 2 is the last one, so a stop
  // there comes too late: the result is 0, with all three calls made.
  const struct {
    int stopAt;
    int32_t want;
    size_t calls;
  } cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 0, 3}};
  for (const auto& c : cases) {
    for (int memory = 0; memory < 2; ++memory) {
      HLOCAL info = reinterpret_cast<HLOCAL>(0x5A5A5A5A), bits = info;
      host::ProgressLog log;
      log.stopAt = c.stopAt;
      const int32_t rc =
          memory ? host::Invoke(meran[4], "GetPicture", image.data(), image.size(), 1, &info, &bits,
                                &host::RecordProgress, host::LogData(&log))
                 : host::Invoke(meran[4], "GetPicture", path.data(), 0, 0, &info, &bits,
                                &host::RecordProgress, host::LogData(&log));
      CHECK(rc == c.want) << "stop at " << c.stopAt << ": have " << rc;
      CHECK(log.calls.size() == c.calls) << "stop at " << c.stopAt << ": calls " << host::ToString(log.calls);
      host::Answer("stop at " + std::to_string(c.stopAt) + (memory ? " memory" : " file"),
                   std::to_string(rc) + " " + host::ToString(log.calls));
      // On success there are two blocks to take over even though their content is not compared
      // here; on a cancel both variables must be as they were before the call.
      if (rc == 0) {
        host::TakeLocalBlock(info, "info block");
        host::TakeLocalBlock(bits, "pixel block");
      } else {
        CHECK(info == reinterpret_cast<HLOCAL>(0x5A5A5A5A) && bits == info) << "variables written on cancel";
      }
    }
  }
  // The file can be replaced right away: nothing kept it open.
  CHECK(DeleteFileA(file.c_str())) << "the picture file is still open";
  host::UnloadPlugin(meran);
}

}  // namespace
