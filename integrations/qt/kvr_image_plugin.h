// The Qt image plug-in for KVR (imageformats/libqkvr.so), built for Qt 5 and for Qt 6 from this
// one source: it answers whether a device holds KVR and makes the handler that reads and writes it.
#pragma once

#include <QImageIOPlugin>

class KvrImagePlugin : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "kvr.json")

 public:
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
  QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};
