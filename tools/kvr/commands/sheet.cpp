// kvr sheet PACK -o SHEET.png [--columns N] [--cell PIXELS]: a contact sheet of a pack, every
// entry as a thumbnail in a grid with its name under it.
#include <cmath>
#include <cstdio>
#include <new>

#include "core/command.h"
#include "core/decoded_picture.h"
#include "core/glyphs.h"
#include "core/image_scale.h"
#include "core/jobs.h"
#include "core/output_claims.h"
#include "core/output_file.h"
#include "core/pack_listing.h"
#include "core/paths.h"
#include "core/png_writer.h"
#include "core/progress.h"
#include "core/standard_output.h"

namespace kvr {

namespace {

// The grid: cells `cell` pixels square with a band for the name under each, `kGap` pixels between
// cells and around them.
constexpr uint32_t kGap = 8;
constexpr uint32_t kNameBand = 12;  // 2 pixels above the 7-pixel glyphs, 3 below
constexpr uint32_t kNameDrop = 2;
// Caps only the number of columns chosen from the entry count; --columns may ask for up to 1000.
constexpr uint32_t kMaxDefaultColumns = 8;
const uint8_t kBackground[3] = {24, 24, 24};
const uint8_t kCellBackground[3] = {48, 48, 48};
const uint8_t kNameColour[3] = {224, 224, 224};

// The largest sheet: at most 1,000,000 pixels a side, the widest PNG libpng reads by default, and
// a sheet is drawn whole in memory, 3 bytes a pixel, so at most 100 megapixels (300 MB).
constexpr uint64_t kLargestSheetSide = 1000000;
// Needed besides the limit on a side: 20,000 x 20,000 pixels is well within that one, yet makes
// 400 million pixels.
constexpr uint64_t kMostSheetPixels = 100000000;

// Where everything lies on the sheet. With 10 entries, 4 columns and cells of 128, there are 3
// rows and the sheet is 8 + 4 x 136 = 552 by 8 + 3 x 148 = 452 pixels; entry 5 is in column 1 of
// row 1, at x 144, y 156. `columns` must not be 0, since CellX and CellY divide by it. The sides
// are 64-bit so that a layout too large can still be measured; the cell positions are 32-bit,
// which holds only for a layout that CheckSheetSize has accepted.
struct Layout {
  uint64_t columns;
  uint64_t rows;
  uint32_t cell;
  uint64_t width() const { return kGap + columns * (cell + kGap); }
  uint64_t height() const { return kGap + rows * (cell + kNameBand + kGap); }
  uint32_t CellX(size_t index) const { return kGap + static_cast<uint32_t>(index % columns) * (cell + kGap); }
  uint32_t CellY(size_t index) const {
    return kGap + static_cast<uint32_t>(index / columns) * (cell + kNameBand + kGap);
  }
};

// The entry's picture, scaled down to fit the cell (never up).
Status Thumbnail(const PictureAt& at, uint32_t cell, RgbImage* thumbnail) {
  // Running out of memory on one picture becomes that entry's own failure, so the other entries
  // are still drawn.
  try {
    RgbImage picture;
    const Status status = DecodeRgb(at, &picture);
    if (!status.ok()) return status;
    uint32_t width = 0, height = 0;
    // When the fitted size is the picture's own, the picture is moved out as it is and no scaling
    // is done.
    FitInside(picture.width, picture.height, cell, cell, &width, &height);
    *thumbnail = width == picture.width && height == picture.height ? std::move(picture)
                                                                    : ScaleDown(picture, width, height);
  } catch (const std::bad_alloc&) {
    return FromLibrary(KVR_ENOMEM);
  }
  return Status::Ok();
}

// The cell's background, its thumbnail centred in it and the name centred under it, cut to the
// cell's width.
void DrawCell(const Layout& layout, size_t index, const RgbImage* thumbnail, const std::string& name, RgbImage* sheet) {
  const uint32_t x = layout.CellX(index), y = layout.CellY(index);
  // Drawn before the thumbnail, and also without one, so an entry that failed still shows as an
  // empty cell. The name band below keeps the sheet's background.
  Paste(RgbImage(layout.cell, layout.cell, kCellBackground[0], kCellBackground[1], kCellBackground[2]), x, y, sheet);
  if (thumbnail != nullptr) {
    // The subtractions are unsigned, so a thumbnail must not be larger than the cell; Thumbnail
    // sees to that. One of 100 x 50 in a cell of 128 lands 14 pixels in and 39 down.
    Paste(*thumbnail, x + (layout.cell - thumbnail->width) / 2, y + (layout.cell - thumbnail->height) / 2, sheet);
  }
  // Characters go from the end until the name fits. This also keeps the unsigned subtraction that
  // centres it from wrapping round, which a name wider than the cell would cause.
  std::string shown = name;
  while (!shown.empty() && TextWidth(shown) > layout.cell) shown.pop_back();
  DrawText(shown, x + (layout.cell - TextWidth(shown)) / 2, y + layout.cell + kNameDrop, kNameColour, sheet);
}

// Writes the rows from top to bottom and commits the file only when the PNG was written without
// error; otherwise it returns that error and the file stays uncommitted.
Status WriteSheet(const RgbImage& sheet, PngCompression compression, OutputFile* file) {
  PngPicture png;
  png.width = sheet.width;
  png.height = sheet.height;
  for (uint32_t y = 0; y < sheet.height; ++y) png.rows.push_back(sheet.At(0, y));
  const Status status = WritePng(file->stream(), png, compression);
  return status.ok() ? file->Commit() : status;
}

// Ok when the sheet of `layout` can be drawn and written; else why not, and what the limit is.
Status CheckSheetSize(const Layout& layout) {
  const uint64_t width = layout.width(), height = layout.height();
  // The order of the tests matters: the sides are multiplied only once both are known to be at
  // most 1,000,000, so the product cannot overflow. The side limit can be met from the options
  // alone: 1000 columns of 1024 pixels make 1,032,008.
  if (width <= kLargestSheetSide && height <= kLargestSheetSide && width * height <= kMostSheetPixels) {
    return Status::Ok();
  }
  return Status::Fail("a sheet of " + std::to_string(layout.columns) + " x " + std::to_string(layout.rows) +
                      " cells of " + std::to_string(layout.cell) + " pixels would be " + std::to_string(width) +
                      " x " + std::to_string(height) + " pixels, and a sheet is at most " +
                      std::to_string(kLargestSheetSide) + " pixels a side and " + std::to_string(kMostSheetPixels) +
                      " in all: give a smaller --cell or other --columns");
}

// Reads the number of option `name` into `value`, or `fallback` when it was not given. The
// fallback is not held to the range, so a caller can use one outside it to mean "not given". On
// false the usage error has already been raised, and the caller only has to return 2.
bool NumberOption(const Invocation& invocation, const char* name, long least, long most, long fallback, long* value) {
  const std::string text = invocation.args().Value(name, "");
  if (text.empty()) {
    *value = fallback;
    return true;
  }
  if (ParseNumber(text, least, most, value)) return true;
  invocation.UsageError(std::string("--") + name + " takes a number from " + std::to_string(least) + " to " +
                        std::to_string(most) + ", not '" + text + "'");
  return false;
}

int Run(Invocation& invocation) {
  const ParsedArgs& args = invocation.args();
  const std::string& pack = args.operands[0];
  const std::string output = args.Value("output", "");
  if (output.empty()) return invocation.UsageError("missing -o SHEET.png");
  long cell = 0, columns = 0;
  unsigned jobs = 1;
  if (!NumberOption(invocation, "cell", 16, 1024, 128, &cell)) return 2;
  // 0 lies outside the accepted range, so below it can only mean that --columns was not given.
  if (!NumberOption(invocation, "columns", 1, 1000, 0, &columns)) return 2;
  if (!JobsOption(invocation, &jobs)) return 2;
  PngCompression compression = PngCompression::Default;
  if (!CompressionOption(invocation, &compression)) return 2;
  const bool quiet = args.Has("quiet");
  Reporter& report = invocation.report();

  PackListing listing;
  Status status = OpenPack(pack, &listing);
  if (!status.ok()) {
    report.Fail(pack, status);
    return report.ExitCode();
  }
  const size_t count = listing.entries.size();
  // Without entries there is nothing to draw, and the default number of columns would be 0, by
  // which the row count is then divided.
  if (count == 0) {
    report.Fail(pack, CutMessage(listing));
    return report.ExitCode();
  }
  Layout layout;
  layout.cell = static_cast<uint32_t>(cell);
  if (columns == 0) {
    // 10 entries give 4 columns (the root is 3.16); 100 would give 10 and are held to 8.
    columns = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(count))));
    if (columns > static_cast<long>(kMaxDefaultColumns)) columns = kMaxDefaultColumns;
  }
  layout.columns = static_cast<uint64_t>(columns);
  // Division rounded up, so that a last row only partly filled counts: 10 entries in 4 columns
  // take 3 rows.
  layout.rows = (count + layout.columns - 1) / layout.columns;
  // Must come before the sheet is allocated and its sides are narrowed to 32 bits.
  status = CheckSheetSize(layout);
  if (!status.ok()) {
    report.Fail(pack, status);
    return report.ExitCode();
  }
  // Opened first, so that an output that would be refused costs no decoding.
  OutputFile file;
  // Each step runs only if the one before it succeeded, so an output refused by the claim leaves
  // no new folders behind.
  status = OutputClaims({pack}).Claim(pack, output);
  if (status.ok()) status = MakeFolders(FolderOf(output));
  if (status.ok()) status = file.Open(output, args.Has("force"));
  if (!status.ok()) {
    report.Fail(output, status);
    return report.ExitCode();
  }
  // Within kLargestSheetSide each way, by CheckSheetSize.
  RgbImage sheet(static_cast<uint32_t>(layout.width()), static_cast<uint32_t>(layout.height()), kBackground[0],
                 kBackground[1], kBackground[2]);

  // One slot for each entry, made before the jobs start: job i writes only to its own elements,
  // and neither vector grows while jobs run.
  std::vector<RgbImage> thumbnails(count);
  std::vector<Status> outcomes(count);
  {
    // The reporter holds a pointer to this bar, so it is reset to null before the block ends and
    // the bar is destroyed.
    ProgressBar bar("drawing " + BaseName(pack), count, ProgressBar::Wanted(quiet, count));
    report.SetProgressBar(&bar);
    // The first function decodes and, apart from the progress bar, touches only entry i's slots.
    // Drawing on the shared sheet and reporting are left to the second.
    RunJobs(
        count, jobs,
        [&](size_t i) {
          outcomes[i] = Thumbnail(PictureAt::Entry(pack, listing, i), layout.cell, &thumbnails[i]);
          bar.EntryDone();
        },
        [&](size_t i) {
          if (!outcomes[i].ok()) report.Fail(pack + ": " + listing.entries[i].name, outcomes[i]);
          DrawCell(layout, i, outcomes[i].ok() ? &thumbnails[i] : nullptr, listing.entries[i].name, &sheet);
          // Frees the pixels once they are on the sheet; with cells of 1024 a thumbnail can take 3
          // MB.
          thumbnails[i] = RgbImage();
        },
        report);
    report.SetProgressBar(nullptr);
  }
  // Reached even when some entries failed to decode: the sheet is written with their cells empty,
  // and the failures already reported stand.
  status = WriteSheet(sheet, compression, &file);
  if (!status.ok()) report.Fail(output, status);
  if (listing.cut.found) report.Fail(pack, CutMessage(listing));
  // The count includes entries whose cells were left empty.
  if (status.ok() && !quiet) {
    PrintOut("%s: %zu entries on a sheet of %llu x %llu cells, %u x %u pixels: %s\n", pack.c_str(), count,
             static_cast<unsigned long long>(layout.columns), static_cast<unsigned long long>(layout.rows),
             sheet.width, sheet.height, output.c_str());
  }
  return report.ExitCode();
}

}  // namespace

const Command& SheetCommand() {
  // The help text repeats numbers from the code: the gap, the name band, the default and range of
  // --cell and the cap on columns. Change them together.
  static const Command command = {
      "sheet",
      "PACK -o SHEET.png",
      "one PNG showing every entry of a pack as a thumbnail under its name",
      "Draws a contact sheet of PACK: every entry as a thumbnail in a grid, in the pack's order,\n"
      "left to right and top to bottom, with its name under it. Each cell is PIXELS square (128 by\n"
      "default); a picture larger than that is scaled down to fit by area averaging, keeping its\n"
      "proportions, a smaller one is shown at its size; each is centred in its cell. Cells lie 8\n"
      "pixels apart and 8 from the edges, and a name takes 12 pixels under its cell, so a sheet\n"
      "of N columns and R rows is 8 + N x (PIXELS + 8) by 8 + R x (PIXELS + 20) pixels. The\n"
      "number of columns defaults to the square root of the number of entries, rounded up, at\n"
      "most 8. An entry that cannot be decoded leaves its cell empty and is reported.\n",
      {{"output", 'o', "SHEET.png", "the sheet to write (required)"},
       {"columns", 0, "N", "N cells a row"},
       {"cell", 0, "PIXELS", "cells PIXELS square, 16 to 1024 (default 128)"},
       kCompressionOption,
       kForceOption,
       kJobsOption,
       kQuietOption},
      1,
      1,
      Run,
  };
  return command;
}

}  // namespace kvr
