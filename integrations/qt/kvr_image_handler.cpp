/*
 * Reads and writes KVR pictures and packs for Qt's image classes through libkvr. Reading takes the
 * device's whole contents once, in Load, and everything after that works from the kept bytes and
 * the entries found in them. The position is held in current_ and mustAdvance_, which read and
 * jumpToImage update. Writing produces a single picture, indexed when the image's colours allow it
 * and direct colour otherwise.
 */
#include "kvr_image_handler.h"

#include <kvr.h>

#include <QImage>
#include <QIODevice>
#include <QSize>
#include <QVariant>
#include <QVector>

#include <cstring>
#include <vector>

namespace {

// Enough of the head for libkvr's probe to tell a picture's or a pack's start from other bytes.
constexpr int kHeadBytes = 2048;

// What Qt needs to know of a picture before it is decoded; option and Decode both use it, so the
// format announced is the format delivered.
struct PictureFormat {
  QSize size;
  bool indexed;
};

// Any depth other than 24 counts as indexed, so 4-bit pictures also open with one byte a pixel.
PictureFormat FormatOf(const kvr_picture_info& info) {
  return {QSize(static_cast<int>(info.width), static_cast<int>(info.height)), info.depth != 24};
}

// Returns a null image when the QImage can't be allocated or libkvr refuses the picture. `index`
// isn't checked here: the caller must keep it below the count.
QImage Decode(const ShownPictures& shown, int index) {
  const PictureFormat format = FormatOf(shown.Info(static_cast<size_t>(index)));
  QImage image(format.size, format.indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888);
  if (image.isNull()) return {};
  void* pixels = nullptr;
  kvr_palette palette;
  if (shown.Decode(static_cast<size_t>(index), format.indexed ? KVR_FORMAT_INDEX8 : KVR_FORMAT_RGB8, &pixels,
                   &palette) != KVR_OK) {
    return {};
  }
  // libkvr's rows lie back to back; a QImage's are padded to 4 bytes.
  const size_t rowBytes = static_cast<size_t>(format.size.width()) * (format.indexed ? 1 : 3);
  // Copied row by row because of the padding: an RGB picture 5 pixels wide has 15 bytes a row in
  // libkvr's buffer but 16 in the QImage.
  for (int y = 0; y < format.size.height(); ++y) {
    std::memcpy(image.scanLine(y), static_cast<const uchar*>(pixels) + static_cast<size_t>(y) * rowBytes,
                rowBytes);
  }
  // The pixel buffer came from the library and belongs to this function, so it is released once
  // the rows are copied.
  kvr_free(pixels);
  if (format.indexed) {
    QVector<QRgb> colours(static_cast<int>(palette.count));
    for (int i = 0; i < colours.size(); ++i) {
      colours[i] = qRgb(palette.rgb[i][0], palette.rgb[i][1], palette.rgb[i][2]);
    }
    image.setColorTable(colours);
  }
  return image;
}

// Takes ownership of `bytes`: they are copied into Qt's own array and released with kvr_free, so
// the caller must not use them again.
QByteArray FromLibrary(void* bytes, size_t size) {
  QByteArray copy(static_cast<const char*>(bytes), static_cast<int>(size));
  kvr_free(bytes);
  return copy;
}

// A kvr_palette entry takes only red, green and blue, so a colour table with any transparency
// can't go through EncodeIndexed without losing it.
bool HasOpaqueColours(const QImage& image) {
  for (const QRgb colour : image.colorTable()) {
    if (qAlpha(colour) != 255) return false;
  }
  return true;
}

// An indexed image, its indexes and colours as they are: a 4-bit picture holds 16 colours, but
// no index for the last pixel of an odd count (a viewer shows entry 0 there), so such a picture
// whose last pixel is another colour is written with 8 bits.
QByteArray EncodeIndexed(const QImage& source) {
  // Mono images become one byte a pixel here, so the row copy below works for each format that
  // write sends.
  const QImage image = source.convertToFormat(QImage::Format_Indexed8);
  const uint32_t width = static_cast<uint32_t>(image.width());
  const uint32_t height = static_cast<uint32_t>(image.height());
  std::vector<uint8_t> indexes(static_cast<size_t>(width) * height);
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(indexes.data() + static_cast<size_t>(y) * width, image.constScanLine(y), width);
  }
  kvr_palette palette;
  // Zeroed first so that entries past `count` hold black and not leftover memory.
  std::memset(&palette, 0, sizeof palette);
  palette.count = static_cast<uint32_t>(image.colorCount());
  for (int i = 0; i < image.colorCount(); ++i) {
    const QRgb colour = image.color(i);
    palette.rgb[i][0] = static_cast<uint8_t>(qRed(colour));
    palette.rgb[i][1] = static_cast<uint8_t>(qGreen(colour));
    palette.rgb[i][2] = static_cast<uint8_t>(qBlue(colour));
  }
  // A 3 × 3 image has 9 pixels, an odd count: if its last index is 5 it gets 8 bits even with 16
  // colours or fewer, while a last index of 0 still allows 4 bits.
  const bool lastShown = (width * height) % 2 == 0 || indexes.back() == 0;
  const kvr_variant variant = palette.count <= 16 && lastShown ? KVR_VARIANT_pp : KVR_VARIANT_PP;
  size_t size = 0;
  if (kvr_picture_size(variant, width, height, &size) != KVR_OK) return {};
  // Left uninitialised because the encoder fills it; a refusal returns an empty array, which write
  // treats as failure.
  QByteArray picture(static_cast<int>(size), Qt::Uninitialized);
  if (kvr_encode_indexed(indexes.data(), width, height, &palette,
                         variant, picture.data(), size) != KVR_OK) {
    return {};
  }
  return picture;
}

// Takes every image that EncodeIndexed can't, converting to RGBA so that alpha still reaches the
// encoder.
QByteArray EncodeDirect(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
  // Four bytes a pixel: the rows of this format are never padded.
  kvr_encode_options options = {};  // no dither, the C library's allocator
  options.variant = KVR_VARIANT_DC;
  options.threads = 1;
  void* picture = nullptr;
  size_t size = 0;
  if (kvr_encode(image.constBits(), static_cast<uint32_t>(image.width()), static_cast<uint32_t>(image.height()),
                 KVR_FORMAT_RGBA8, &options, &picture, &size, nullptr) != KVR_OK) {
    return {};
  }
  return FromLibrary(picture, size);
}

}  // namespace

bool KvrImageHandler::canRead(QIODevice* device) {
  if (device == nullptr) return false;
  // Peeking leaves the device's position alone, so Load, or another format's handler, still reads
  // from the start. A shorter file simply gives a shorter head.
  const QByteArray head = device->peek(kHeadBytes);
  kvr_probe_result probe;
  return kvr_probe(head.constData(), static_cast<size_t>(head.size()), &probe) == KVR_OK &&
         probe.kind != KVR_KIND_NEITHER;
}

// Reads and opens the file on first use; later calls return the remembered outcome without
// touching the device. It is const because the const queries, such as option and imageCount, need
// it too.
bool KvrImageHandler::Load() const {
  if (loaded_) return !failed_;
  loaded_ = true;
  // Failure is assumed until the end, so each early return below leaves the handler marked as
  // failed.
  failed_ = true;
  if (device() == nullptr) return false;
  bytes_ = device()->readAll();
  if (shown_.Open(bytes_.constData(), static_cast<size_t>(bytes_.size())) != KVR_OK) return false;
  count_ = static_cast<int>(shown_.count());
  failed_ = false;
  return true;
}

bool KvrImageHandler::canRead() const {
  // Before loading, the device's head is probed. Afterwards the device has been read to its end
  // and has nothing left to peek at, so the answer comes from the loaded state: false once no
  // picture remains, which ends a caller's read loop.
  if (!loaded_) {
    if (!canRead(device())) return false;
  } else if (failed_ || NextIndex() >= count_) {
    return false;
  }
  setFormat("kvr");
  return true;
}

bool KvrImageHandler::read(QImage* image) {
  if (!Load() || NextIndex() >= count_) return false;
  const QImage decoded = Decode(shown_, NextIndex());
  if (decoded.isNull()) return false;
  // The position moves only after a successful decode, so a failed read leaves it where it was.
  current_ = NextIndex();
  mustAdvance_ = true;
  *image = decoded;
  return true;
}

bool KvrImageHandler::write(const QImage& image) {
  if (image.isNull() || device() == nullptr) return false;
  // Images in other formats, greyscale included, are written in direct colour.
  const bool indexed = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
                       image.format() == QImage::Format_MonoLSB;
  const QByteArray picture = indexed && image.colorCount() <= 256 && HasOpaqueColours(image)
                                 ? EncodeIndexed(image)
                                 : EncodeDirect(image);
  // An empty array means that encoding failed; a device that takes only part of the bytes also
  // counts as failure.
  return !picture.isEmpty() && device()->write(picture) == picture.size();
}

// Describes the picture that the next read would decode, without decoding its pixels, though the
// first call loads the whole file. Past the last picture, or for other options, the result is an
// invalid QVariant.
QVariant KvrImageHandler::option(ImageOption option) const {
  if (!Load() || NextIndex() >= count_) return {};
  const PictureFormat format = FormatOf(shown_.Info(static_cast<size_t>(NextIndex())));
  if (option == Size) return format.size;
  if (option == ImageFormat) return format.indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888;
  return {};
}

bool KvrImageHandler::supportsOption(ImageOption option) const {
  return option == Size || option == ImageFormat;
}

// A file that can't be loaded counts as having no images.
int KvrImageHandler::imageCount() const { return Load() ? count_ : 0; }

int KvrImageHandler::currentImageNumber() const { return current_; }

bool KvrImageHandler::jumpToNextImage() { return jumpToImage(current_ + 1); }

// Only moves the position; decoding waits for read. Clearing mustAdvance_ marks the chosen picture
// as not yet read, where read sets the flag. A number outside 0 to count_ - 1 is refused and
// changes nothing, so jumpToNextImage fails on the last picture.
bool KvrImageHandler::jumpToImage(int imageNumber) {
  if (!Load() || imageNumber < 0 || imageNumber >= count_) return false;
  current_ = imageNumber;
  mustAdvance_ = false;
  return true;
}
