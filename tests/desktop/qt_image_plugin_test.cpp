// The Qt image plug-in inside Qt: QImageReader and QImageWriter, which find it through
// QT_PLUGIN_PATH in the build tree, on the desktop fixtures, held to libkvr's answers for the same
// bytes. Built once for Qt 5 and once for Qt 6.
#include <gtest/gtest.h>
#include <kvr.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop_fixtures.h"

namespace {

using desktop::Fixture;
using desktop::Kind;
using fixtures::Bytes;

// The variable's value goes straight into a std::string, so KVR_DESKTOP_SCRATCH must be set; main
// makes the folder before the tests run.
std::string WriteFixture(const Fixture& fixture, const std::string& extension) {
  const std::string path = std::string(std::getenv("KVR_DESKTOP_SCRATCH")) + "/" + fixture.name + extension;
  fixtures::WriteFileBytes(path, fixture.bytes);
  return path;
}

// What libkvr shows of a fixture: the lone picture, or the entries of the pack.
class Shown {
 public:
  // For a lone picture pack_ stays null, and the other methods choose between the picture and pack
  // calls by that.
  explicit Shown(const Fixture& fixture) : bytes_(fixture.bytes) {
    if (fixture.kind == Kind::Pack) {
      EXPECT_EQ(kvr_pack_open(bytes_.data(), bytes_.size(), &pack_), KVR_OK);
    }
  }
  ~Shown() { kvr_pack_close(pack_); }
  // A copy would hold the same pack_ and close it a second time.
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;

  int count() const { return pack_ == nullptr ? 1 : static_cast<int>(kvr_pack_count(pack_)); }
  QSize size(int index) const {
    const kvr_picture_info info = Info(index);
    return QSize(static_cast<int>(info.width), static_cast<int>(info.height));
  }

  // Picture `index` as a reader must give it, pixel for pixel and colour for colour.
  void ExpectImage(int index, const QImage& image, const std::string& what) const {
    const kvr_picture_info info = Info(index);
    ASSERT_EQ(image.size(), size(index)) << what;
    // Pictures of other depths than 24 must arrive with their palette indexes intact, not expanded
    // to RGB, so the indexes and the colour table are compared separately.
    const bool indexed = info.depth != 24;
    ASSERT_EQ(image.format(), indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888) << what;
    const kvr_format format = indexed ? KVR_FORMAT_INDEX8 : KVR_FORMAT_RGB8;
    void* pixels = nullptr;
    kvr_palette palette;
    ASSERT_EQ(pack_ == nullptr
                  ? kvr_decode_alloc(bytes_.data(), bytes_.size(), format, &pixels, nullptr, nullptr, &palette)
                  : kvr_pack_decode_alloc(pack_, static_cast<size_t>(index), format, &pixels, nullptr, &palette),
              KVR_OK);
    // libkvr's rows are compared as packed end to end, while QImage pads its scan lines to a
    // multiple of 4 bytes. An RGB row 5 pixels wide is 15 bytes here and 16 in the QImage, so the
    // pictures are compared row by row, without the padding.
    const size_t row = static_cast<size_t>(image.width()) * (indexed ? 1 : 3);
    for (int y = 0; y < image.height(); ++y) {
      if (std::memcmp(image.constScanLine(y), static_cast<const uint8_t*>(pixels) + row * static_cast<size_t>(y), row) != 0) {
        // A fatal assertion would return from here and skip kvr_free below; a recorded failure and
        // a break stop at the first wrong row and still release the pixels.
        ADD_FAILURE() << what << ": row " << y << " differs from libkvr's";
        break;
      }
    }
    kvr_free(pixels);
    if (!indexed) return;
    ASSERT_EQ(image.colorCount(), static_cast<int>(palette.count)) << what;
    for (int i = 0; i < image.colorCount(); ++i) {
      EXPECT_EQ(image.color(i), qRgb(palette.rgb[i][0], palette.rgb[i][1], palette.rgb[i][2])) << what << " colour " << i;
    }
  }

 private:
  // Uses EXPECT because gtest's fatal assertions need a function returning void. The index plays
  // no part for a lone picture.
  kvr_picture_info Info(int index) const {
    kvr_probe_result probe;
    EXPECT_EQ(kvr_probe(bytes_.data(), bytes_.size(), &probe), KVR_OK);
    if (pack_ == nullptr) return probe.picture;
    kvr_entry entry;
    EXPECT_EQ(kvr_pack_entry(pack_, static_cast<size_t>(index), &entry), KVR_OK);
    return entry.picture;
  }

  // A reference, not a copy: the fixture must outlive this object, and pack_ was opened on these
  // same bytes.
  const Bytes& bytes_;
  kvr_pack* pack_ = nullptr;
};

TEST(QtPlugin, IsFoundWithItsMimeType) {
  EXPECT_TRUE(QImageReader::supportedImageFormats().contains("kvr"));
  EXPECT_TRUE(QImageReader::supportedMimeTypes().contains("image/x-kvr"));
  EXPECT_TRUE(QImageWriter::supportedImageFormats().contains("kvr"));
}

// Every fixture, by file name with the extension and told by its content without one.
TEST(QtPlugin, ReadsEveryFixtureAsLibkvrShowsIt) {
  for (const Fixture& fixture : desktop::Fixtures()) {
    for (const std::string extension : {".kvr", ""}) {
      const std::string what = fixture.name + extension;
      QImageReader reader(QString::fromStdString(WriteFixture(fixture, extension)));
      QImage image;
      if (fixture.kind == Kind::Unreadable) {
        // canRead is not checked here, because it may say yes: the cut picture still has a whole
        // head, and the failure shows when the pixels are read.
        EXPECT_FALSE(reader.read(&image)) << what;
        continue;
      }
      EXPECT_TRUE(reader.canRead()) << what;
      EXPECT_EQ(reader.format(), "kvr") << what;
      const Shown shown(fixture);
      EXPECT_EQ(reader.imageCount(), shown.count()) << what;
      ASSERT_TRUE(reader.read(&image)) << what << ": " << reader.errorString().toStdString();
      // For a pack too, the first read must give entry 0.
      shown.ExpectImage(0, image, what);
    }
  }
}

TEST(QtPlugin, PagesThroughAPack) {
  for (const Fixture& fixture : desktop::Fixtures()) {
    if (fixture.kind != Kind::Pack) continue;
    const Shown shown(fixture);
    QImageReader reader(QString::fromStdString(WriteFixture(fixture, ".kvr")));
    // The steps below read entry 1 after jumpToNextImage, so a pack of one would not do.
    ASSERT_GT(shown.count(), 1) << fixture.name;
    // read() walks the entries in turn, and reads nothing after the last.
    for (int index = 0; index < shown.count(); ++index) {
      QImage image;
      ASSERT_TRUE(reader.read(&image)) << fixture.name << " entry " << index;
      // After a read the number is that of the entry just read, not of the next: 0 after the first
      // read.
      EXPECT_EQ(reader.currentImageNumber(), index);
      shown.ExpectImage(index, image, fixture.name + " entry " + std::to_string(index));
    }
    QImage past;
    EXPECT_FALSE(reader.canRead()) << fixture.name;
    EXPECT_FALSE(reader.read(&past)) << fixture.name;
    // jumpToImage goes anywhere, backwards too; jumpToNextImage moves one on.
    for (const int index : {shown.count() - 1, 0}) {
      // The reader has just run past its last entry, so the first jump also shows that it can come
      // back from the end.
      ASSERT_TRUE(reader.jumpToImage(index));
      // Asked before the read, so the size must already follow the jump.
      EXPECT_EQ(reader.size(), shown.size(index));
      QImage image;
      ASSERT_TRUE(reader.read(&image));
      shown.ExpectImage(index, image, fixture.name + " after jumping to " + std::to_string(index));
    }
    ASSERT_TRUE(reader.jumpToImage(0));
    ASSERT_TRUE(reader.jumpToNextImage());
    QImage second;
    ASSERT_TRUE(reader.read(&second));
    shown.ExpectImage(1, second, fixture.name + " after jumpToNextImage");
    // Valid indexes run from 0 to count - 1; these two are the nearest outside on either side.
    EXPECT_FALSE(reader.jumpToImage(shown.count()));
    EXPECT_FALSE(reader.jumpToImage(-1));
  }
}

// canRead needs only the head: the first 16 bytes of a picture that runs on.
TEST(QtPlugin, CanReadFromTheHeaderBytes) {
  for (const Fixture& fixture : desktop::Fixtures()) {
    // Takes 16 bytes whatever the fixture's size, so a fixture must have at least that many.
    QByteArray head(reinterpret_cast<const char*>(fixture.bytes.data()), 16);
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Goes by name and not by kind: DC-20x20-cut is Unreadable, yet its first 16 bytes are those
    // of the whole picture, so canRead must accept it.
    const bool kvr = fixture.name != "text";
    EXPECT_EQ(reader.canRead(), kvr) << fixture.name;
    if (kvr) {
      EXPECT_EQ(reader.format(), "kvr") << fixture.name;
    }
  }
}

// `colours` must be at least 1, since the pixel indexes are taken modulo it, and at most 256, the
// most an 8-bit index can reach.
QImage Indexed(int width, int height, int colours) {
  QImage image(width, height, QImage::Format_Indexed8);
  QVector<QRgb> table;
  for (int i = 0; i < colours; ++i) table.append(qRgb(i * 8 % 256, 255 - i, (i * 37) % 256));
  image.setColorTable(table);
  for (int y = 0; y < height; ++y) {
    // For Indexed8, setPixel takes a table index. In the 5 x 3 picture of 16 colours the last
    // pixel gets (4 * 3 + 2 * 5 + 1) % 16 = 7; the 8-bit case below relies on its not being entry
    // 0.
    for (int x = 0; x < width; ++x) image.setPixel(x, y, static_cast<uint>((x * 3 + y * 5 + 1) % colours));
  }
  return image;
}

Bytes Written(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A buffer has no file name to take the format from, so it is named here.
  QImageWriter writer(&buffer, "kvr");
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return Bytes(bytes.begin(), bytes.end());
}

QImage ReadBack(const Bytes& bytes) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  // No format is given, so the plug-in must know the bytes by their content. A failed read gives a
  // null image, for the caller to check.
  return QImageReader(&buffer).read();
}

kvr_variant VariantOf(const Bytes& bytes) {
  kvr_probe_result probe;
  EXPECT_EQ(kvr_probe(bytes.data(), bytes.size(), &probe), KVR_OK);
  EXPECT_EQ(probe.kind, KVR_KIND_PICTURE);
  return probe.picture.variant;
}

// The colours of a KVR palette are 15-bit; the ones written here are widened KVR colours
// already, so they come back exactly.
QImage WithKvrColours(QImage image) {
  QVector<QRgb> table = image.colorTable();
  // Clearing the low three bits leaves a multiple of 8, which five bits hold: 255 becomes 248. The
  // pixels keep their indexes; just the table changes.
  for (QRgb& colour : table) colour = qRgb(qRed(colour) & 0xF8, qGreen(colour) & 0xF8, qBlue(colour) & 0xF8);
  image.setColorTable(table);
  return image;
}

TEST(QtPlugin, WritesIndexedImagesExactly) {
  struct Case {
    int width, height, colours;
    kvr_variant want;
    const char* why;
  } cases[] = {
      {6, 4, 16, KVR_VARIANT_pp, "16 colours: 4 bits"},
      {5, 3, 16, KVR_VARIANT_PP, "an odd count whose last pixel is not entry 0: 8 bits"},
      {7, 5, 200, KVR_VARIANT_PP, "200 colours: 8 bits"},
  };
  for (const Case& c : cases) {
    const QImage image = WithKvrColours(Indexed(c.width, c.height, c.colours));
    const Bytes bytes = Written(image);
    EXPECT_EQ(VariantOf(bytes), c.want) << c.why;
    const QImage back = ReadBack(bytes);
    ASSERT_FALSE(back.isNull()) << c.why;
    // Compared as RGB32, so that the colours shown must match while the palette's order and length
    // may differ.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32)) << c.why;
  }
}

TEST(QtPlugin, WritesOtherImagesAsDirectColour) {
  QImage image(9, 4, QImage::Format_ARGB32);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) image.setPixel(x, y, qRgba(x * 24, y * 64, 200, 255));
  }
  // White under zero alpha tells the two outcomes apart: flattening gives black, dropping the
  // alpha would leave white.
  image.setPixel(0, 0, qRgba(255, 255, 255, 0));  // not opaque: flattened onto black
  const Bytes bytes = Written(image);
  EXPECT_EQ(VariantOf(bytes), KVR_VARIANT_DC);
  kvr_encode_options options = {};
  options.variant = KVR_VARIANT_DC;
  void* want = nullptr;
  size_t size = 0;
  // RGBA8888 puts the channels in byte order whatever the machine's. At 4 bytes a pixel the rows
  // need no padding, so constBits is one run of 9 x 4 pixels.
  const QImage source = image.convertToFormat(QImage::Format_RGBA8888);
  ASSERT_EQ(kvr_encode(source.constBits(), 9, 4, KVR_FORMAT_RGBA8, &options, &want, &size, nullptr), KVR_OK);
  // The plug-in's file must equal, byte for byte, what libkvr encodes with no option set but the
  // variant.
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(want), static_cast<uint8_t*>(want) + size), bytes);
  kvr_free(want);
  EXPECT_EQ(ReadBack(bytes).pixel(0, 0), qRgb(0, 0, 0));
}

TEST(QtPlugin, RefusesWhatKvrCannotHold) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "kvr");
  // One pixel wider than the largest fixture. The pixels are left unset, since the refusal must
  // come from the size.
  EXPECT_FALSE(writer.write(QImage(2049, 1, QImage::Format_RGB32)));
  // The refusal must come before anything reaches the device.
  EXPECT_TRUE(bytes.isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // mkpath makes missing parents as well, and an existing folder is no error.
  QDir().mkpath(QString::fromLocal8Bit(std::getenv("KVR_DESKTOP_SCRATCH")));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
