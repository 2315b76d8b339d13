// The GdkPixbuf loader module for KVR pictures and packs (libpixbufloader-kvr.so): the entry
// points GdkPixbuf looks up, fill_info and fill_vtable, over libkvr. A picture loads as itself;
// a pack as an animation of its entries (kvr_animation.h), whose static image is its first.
//
// Both ways of loading read the whole file first: whether bytes are a picture or a pack, and
// where a pack ends, is known only at the end of the file (a picture may be followed by more
// pictures, or by bytes that are none).
#include <cstdio>

#include "kvr_animation.h"

namespace {

// libkvr refuses 4 GiB and more; GByteArray's length is 32 bits.
constexpr guint kMostBytes = G_MAXUINT;

bool Append(GByteArray* bytes, const guchar* data, guint size, GError** error) {
  if (size > kMostBytes - bytes->len) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                        "KVR: the file is larger than a KVR file can be");
    return false;
  }
  g_byte_array_append(bytes, data, size);
  return true;
}

GdkPixbufAnimation* AnimationOf(GBytes* bytes, GError** error) {
  KvrFrames* frames = KvrFramesOpen(bytes, error);
  g_bytes_unref(bytes);
  if (frames == nullptr) return nullptr;
  return KvrAnimationNew(frames, error);
}

GdkPixbufAnimation* AnimationOfFile(FILE* file, GError** error) {
  GByteArray* bytes = g_byte_array_new();
  guchar chunk[65536];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (!Append(bytes, chunk, static_cast<guint>(count), error)) {
      g_byte_array_unref(bytes);
      return nullptr;
    }
  }
  if (std::ferror(file)) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "KVR: the file cannot be read");
    g_byte_array_unref(bytes);
    return nullptr;
  }
  return AnimationOf(g_byte_array_free_to_bytes(bytes), error);
}

GdkPixbuf* Load(FILE* file, GError** error) {
  GdkPixbufAnimation* animation = AnimationOfFile(file, error);
  if (animation == nullptr) return nullptr;
  GdkPixbuf* pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_animation_get_static_image(animation)));
  g_object_unref(animation);
  return pixbuf;
}

GdkPixbufAnimation* LoadAnimation(FILE* file, GError** error) { return AnimationOfFile(file, error); }

// ---- incremental loading: the bytes are kept until the last has come ----

struct Incremental {
  GdkPixbufModuleSizeFunc size;
  GdkPixbufModulePreparedFunc prepared;
  GdkPixbufModuleUpdatedFunc updated;
  gpointer user;
  GByteArray* bytes;
};

gpointer BeginLoad(GdkPixbufModuleSizeFunc size, GdkPixbufModulePreparedFunc prepared,
                   GdkPixbufModuleUpdatedFunc updated, gpointer user, GError**) {
  Incremental* load = g_new0(Incremental, 1);
  load->size = size;
  load->prepared = prepared;
  load->updated = updated;
  load->user = user;
  load->bytes = g_byte_array_new();
  return load;
}

gboolean LoadIncrement(gpointer context, const guchar* data, guint size, GError** error) {
  return Append(static_cast<Incremental*>(context)->bytes, data, size, error);
}

gboolean StopLoad(gpointer context, GError** error) {
  Incremental* load = static_cast<Incremental*>(context);
  GdkPixbufAnimation* animation = AnimationOf(g_byte_array_free_to_bytes(load->bytes), error);
  const gboolean loaded = animation != nullptr;
  if (loaded) {
    // The caller learns the size first, that of the box every frame fits in, as GdkPixbuf's
    // own animations tell it; one who sets it to 0 wants no picture.
    int width = gdk_pixbuf_animation_get_width(animation);
    int height = gdk_pixbuf_animation_get_height(animation);
    if (load->size != nullptr) load->size(&width, &height, load->user);
    GdkPixbuf* first = gdk_pixbuf_animation_get_static_image(animation);
    if (width != 0 && height != 0) {
      if (load->prepared != nullptr) load->prepared(first, animation, load->user);
      if (load->updated != nullptr) {
        load->updated(first, 0, 0, gdk_pixbuf_get_width(first), gdk_pixbuf_get_height(first), load->user);
      }
    }
    g_object_unref(animation);
  }
  g_free(load);
  return loaded;
}

// GdkPixbuf's tables hold plain char pointers to strings it never changes.
char kName[] = "kvr";
char kDescription[] = "KVR picture or pack";
char kLicence[] = "MIT";
char kMimeType[] = "image/x-kvr";
char kExtension[] = "kvr";
char* kMimeTypes[] = {kMimeType, nullptr};
char* kExtensions[] = {kExtension, nullptr};

// The five header variants at the start of the file: three two-letter ones, and the two long
// signatures with their zero bytes ('z'); the relevance is lower for the shorter evidence.
char kPP[] = "PP";
char kDC[] = "DC";
char kpp[] = "pp";
char kTwoLetters[] = "  ";
char kLong8[] = "x\001\001x";
char kLong8Mask[] = "z  z";
char kLong4[] = "xxx\020";
char kLong4Mask[] = "zzz ";
GdkPixbufModulePattern kSignature[] = {
    {kPP, kTwoLetters, 50}, {kDC, kTwoLetters, 50},   {kpp, kTwoLetters, 50},
    {kLong8, kLong8Mask, 80}, {kLong4, kLong4Mask, 80}, {nullptr, nullptr, 0},
};

}  // namespace

extern "C" G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  module->load = Load;
  module->load_animation = LoadAnimation;
  module->begin_load = BeginLoad;
  module->load_increment = LoadIncrement;
  module->stop_load = StopLoad;
}

extern "C" G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  info->name = kName;
  info->signature = kSignature;
  info->domain = nullptr;
  info->description = kDescription;
  info->mime_types = kMimeTypes;
  info->extensions = kExtensions;
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->disabled = FALSE;
  info->license = kLicence;
}
