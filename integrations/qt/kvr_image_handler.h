// Reading and writing KVR through QImageReader and QImageWriter, over libkvr.
//
// Reading: a picture is one image; a pack is a multi-image file of its entries in the order a
// viewer lists them (imageCount, jumpToImage, jumpToNextImage; read() walks them in turn). 4- and
// 8-bit pictures come as Format_Indexed8 with their palette as the colour table, direct colour as
// Format_RGB888. The device is read whole on the first question that needs more than its head:
// whether it holds a picture or a pack is known only at its end.
//
// Writing: an indexed image with an opaque colour table of at most 256 colours is written with
// its indexes and colours exactly (16 colours or fewer as a 4-bit picture); any other image as
// direct colour, its pixels flattened onto black where they are not opaque.
#pragma once

#include <QByteArray>
#include <QImageIOHandler>

#include "shown_pictures.h"

class KvrImageHandler : public QImageIOHandler {
 public:
  KvrImageHandler() = default;
  KvrImageHandler(const KvrImageHandler&) = delete;
  KvrImageHandler& operator=(const KvrImageHandler&) = delete;

  // Whether the head of `device` (peeked, not read) is that of a KVR picture or pack.
  static bool canRead(QIODevice* device);

  bool canRead() const override;
  bool read(QImage* image) override;
  bool write(const QImage& image) override;

  QVariant option(ImageOption option) const override;
  bool supportsOption(ImageOption option) const override;

  int imageCount() const override;
  int currentImageNumber() const override;
  bool jumpToNextImage() override;
  bool jumpToImage(int imageNumber) override;

 private:
  // Reads the device and walks it, once; false when it is no KVR picture or pack to show.
  bool Load() const;
  // The entry read() returns next.
  int NextIndex() const { return mustAdvance_ ? current_ + 1 : current_; }

  mutable bool loaded_ = false;
  mutable bool failed_ = false;
  mutable QByteArray bytes_;  // what shown_ looks at; kept until the handler goes
  mutable ShownPictures shown_;
  mutable int count_ = 0;
  int current_ = 0;
  bool mustAdvance_ = false;  // read() returned entry current_ and moves on before its next
};
