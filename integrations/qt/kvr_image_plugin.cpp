/*
 * Answers Qt's capability question from the format name when one is given, otherwise from the
 * state and head of the device, and makes handlers already bound to their device.
 */
#include "kvr_image_plugin.h"

#include "kvr_image_handler.h"

QImageIOPlugin::Capabilities KvrImagePlugin::capabilities(QIODevice* device,
                                                          const QByteArray& format) const {
  if (format == "kvr") return Capabilities(CanRead | CanWrite);
  // Any other format name is refused without looking at the device's bytes.
  if (!format.isEmpty() || device == nullptr || !device->isOpen()) return {};
  Capabilities capabilities;
  if (device->isReadable() && KvrImageHandler::canRead(device)) capabilities |= CanRead;
  if (device->isWritable()) capabilities |= CanWrite;
  return capabilities;
}

QImageIOHandler* KvrImagePlugin::create(QIODevice* device, const QByteArray& format) const {
  QImageIOHandler* handler = new KvrImageHandler;
  handler->setDevice(device);
  handler->setFormat(format.isEmpty() ? QByteArray("kvr") : format);
  return handler;
}
