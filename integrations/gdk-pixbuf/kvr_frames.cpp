/*
 * Keeps a file's bytes together with the ShownPictures that reads them, and turns its pictures
 * into pixbufs on request. KvrFramesOpen checks the bytes and measures the common box once;
 * KvrFramesDecode decodes afresh at each call and caches nothing, so each pixbuf belongs to its
 * caller.
 */
#include "kvr_frames.h"

#include <new>

#include "shown_pictures.h"

struct KvrFrames {
  GBytes* bytes = nullptr;  // what `shown` looks at
  ShownPictures shown;
  int width = 0;
  int height = 0;
};

namespace {

void SetKvrError(GError** error, kvr_error code) {
  const GdkPixbufError kind =
      code == KVR_ENOMEM ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY : GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
  g_set_error(error, GDK_PIXBUF_ERROR, kind, "KVR: %s",
              code == KVR_ENOTKVR ? "neither a KVR picture nor a KVR pack" : kvr_strerror(code));
}

// The pixbuf calls this when it is finalized, so that pixels allocated by libkvr are also released
// by libkvr.
void FreePixels(guchar* pixels, gpointer) { kvr_free(pixels); }

}  // namespace

KvrFrames* KvrFramesOpen(GBytes* bytes, GError** error) {
  KvrFrames* frames = new (std::nothrow) KvrFrames;
  if (frames == nullptr) {
    SetKvrError(error, KVR_ENOMEM);
    return nullptr;
  }
  // Taken before Open, so that KvrFramesFree can undo a failed open just as it undoes a complete
  // one.
  frames->bytes = g_bytes_ref(bytes);
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes, &size);
  const kvr_error rc = frames->shown.Open(data, size);
  if (rc != KVR_OK) {
    SetKvrError(error, rc);
    KvrFramesFree(frames);
    return nullptr;
  }
  for (size_t index = 0; index < frames->shown.count(); ++index) {
    const kvr_picture_info info = frames->shown.Info(index);
    // Each side takes its own maximum: pictures of 10×40 and 30×20 give a box of 30×40, a size
    // neither has.
    frames->width = MAX(frames->width, static_cast<int>(info.width));
    frames->height = MAX(frames->height, static_cast<int>(info.height));
  }
  return frames;
}

void KvrFramesFree(KvrFrames* frames) {
  if (frames == nullptr) return;
  // Saved first, because the struct that holds the pointer is deleted before the reference is
  // dropped.
  GBytes* bytes = frames->bytes;
  delete frames;  // before the bytes it looks at
  g_bytes_unref(bytes);
}

size_t KvrFramesCount(const KvrFrames* frames) { return frames->shown.count(); }

void KvrFramesBox(const KvrFrames* frames, int* width, int* height) {
  *width = frames->width;
  *height = frames->height;
}

GdkPixbuf* KvrFramesDecode(const KvrFrames* frames, size_t index, GError** error) {
  void* pixels = nullptr;
  const kvr_error rc = frames->shown.Decode(index, KVR_FORMAT_RGB8, &pixels, nullptr);
  if (rc != KVR_OK) {
    SetKvrError(error, rc);
    return nullptr;
  }
  // The rows lie back to back, as libkvr writes them; a pixbuf allows any row stride.
  const kvr_picture_info info = frames->shown.Info(index);
  const int width = static_cast<int>(info.width);
  return gdk_pixbuf_new_from_data(static_cast<guchar*>(pixels), GDK_COLORSPACE_RGB, FALSE, 8, width,
                                  static_cast<int>(info.height), width * 3, FreePixels, nullptr);
}
