// The GdkPixbuf loader's entry points on fuzzed bytes: the module's vtable, as GdkPixbuf calls it.
//
// What must hold: the incremental load (the bytes fed in chunks of 1, 7, 64 or 4096, chosen by
// the input's length, so that libkvr's own corpora serve as seeds) and the load from a FILE agree,
// both failing or both giving the same first picture; a load gives as many frames as libkvr shows
// (one for a picture, the entries of a pack), each the size of its picture, walked to the end.
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include "fuzz_support.h"
#include "kvr.h"

extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

// The most frames walked: enough to pass every frame of a small pack and stop long ones early.
constexpr size_t kMostFrames = 64;

struct Prepared {
  GdkPixbufAnimation* animation = nullptr;
  int sized = 0;
};

void Sized(int* width, int* height, gpointer user) {
  FUZZ_CHECK(*width > 0 && *height > 0);
  static_cast<Prepared*>(user)->sized += 1;
}

void PreparedAnimation(GdkPixbuf* pixbuf, GdkPixbufAnimation* animation, gpointer user) {
  Prepared* prepared = static_cast<Prepared*>(user);
  FUZZ_CHECK(prepared->animation == nullptr && pixbuf == gdk_pixbuf_animation_get_static_image(animation));
  prepared->animation = GDK_PIXBUF_ANIMATION(g_object_ref(animation));
}

void Updated(GdkPixbuf*, int, int, int, int, gpointer) {}

GdkPixbufAnimation* LoadIncrementally(const GdkPixbufModule& module, const uint8_t* data, size_t size) {
  static const size_t kChunks[] = {1, 7, 64, 4096};
  const size_t chunk = kChunks[size % 4];
  Prepared prepared;
  GError* error = nullptr;
  gpointer context = module.begin_load(Sized, PreparedAnimation, Updated, &prepared, &error);
  FUZZ_CHECK(context != nullptr);
  for (size_t at = 0; at < size; at += chunk) {
    const size_t n = std::min(chunk, size - at);
    FUZZ_CHECK(module.load_increment(context, data + at, static_cast<guint>(n), &error));
  }
  const bool loaded = module.stop_load(context, &error);
  FUZZ_CHECK(loaded == (prepared.animation != nullptr) && loaded == (error == nullptr));
  FUZZ_CHECK(prepared.sized == (loaded ? 1 : 0));
  if (error != nullptr) g_error_free(error);
  return prepared.animation;
}

GdkPixbufAnimation* LoadFromFile(const GdkPixbufModule& module, const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInputFile(data, size, 0);
  FILE* file = std::fopen(path.c_str(), "rb");
  FUZZ_CHECK(file != nullptr);
  GError* error = nullptr;
  GdkPixbufAnimation* animation = module.load_animation(file, &error);
  std::fclose(file);
  FUZZ_CHECK((animation == nullptr) == (error != nullptr));
  if (error != nullptr) g_error_free(error);
  return animation;
}

bool SamePixels(GdkPixbuf* a, GdkPixbuf* b) {
  if (gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) || gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b)) {
    return false;
  }
  const size_t row = static_cast<size_t>(gdk_pixbuf_get_width(a)) * 3;
  for (int y = 0; y < gdk_pixbuf_get_height(a); ++y) {
    if (std::memcmp(gdk_pixbuf_read_pixels(a) + y * gdk_pixbuf_get_rowstride(a),
                    gdk_pixbuf_read_pixels(b) + y * gdk_pixbuf_get_rowstride(b), row) != 0) {
      return false;
    }
  }
  return true;
}

// The pictures libkvr shows of the bytes: a lone picture's size, or each listed entry's.
std::vector<kvr_picture_info> Shown(const uint8_t* data, size_t size) {
  kvr_probe_result probe;
  FUZZ_CHECK(kvr_probe(data, size, &probe) == KVR_OK);
  if (probe.kind == KVR_KIND_NEITHER || probe.missing > 0) return {};
  if (probe.kind == KVR_KIND_PICTURE) return {probe.picture};
  kvr_pack* pack = nullptr;
  FUZZ_CHECK(kvr_pack_open(data, size, &pack) == KVR_OK);
  std::vector<kvr_picture_info> pictures;
  for (size_t k = 0; k < kvr_pack_count(pack); ++k) {
    kvr_entry entry;
    FUZZ_CHECK(kvr_pack_entry(pack, k, &entry) == KVR_OK);
    pictures.push_back(entry.picture);
  }
  kvr_pack_close(pack);
  return pictures;
}

// Walks the frames as a program that pages does: one advance a frame, each at a later time.
void CheckFrames(GdkPixbufAnimation* animation, const std::vector<kvr_picture_info>& shown) {
  FUZZ_CHECK(gdk_pixbuf_animation_is_static_image(animation) == (shown.size() == 1));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GTimeVal time = {1, 0};
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &time);
  size_t frame = 0;
  for (;;) {
    GdkPixbuf* pixbuf = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    FUZZ_CHECK(static_cast<uint32_t>(gdk_pixbuf_get_width(pixbuf)) == shown[frame].width);
    FUZZ_CHECK(static_cast<uint32_t>(gdk_pixbuf_get_height(pixbuf)) == shown[frame].height);
    FUZZ_CHECK(gdk_pixbuf_animation_iter_get_delay_time(iter) == -1);
    if (frame + 1 == kMostFrames) break;
    time.tv_sec += 1;
    if (!gdk_pixbuf_animation_iter_advance(iter, &time)) break;
    ++frame;
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  FUZZ_CHECK(frame + 1 == std::min(shown.size(), kMostFrames));
  g_object_unref(iter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GdkPixbufModule module = [] {
    GdkPixbufModule filled = {};
    fill_vtable(&filled);
    return filled;
  }();
  fuzz::ExactCopy input(data, size);
  GdkPixbufAnimation* incremental = LoadIncrementally(module, input.data(), input.size());
  GdkPixbufAnimation* whole = LoadFromFile(module, input.data(), input.size());
  const std::vector<kvr_picture_info> shown = Shown(input.data(), input.size());
  FUZZ_CHECK((incremental != nullptr) == !shown.empty());
  FUZZ_CHECK((whole != nullptr) == !shown.empty());
  if (!shown.empty()) {
    FUZZ_CHECK(SamePixels(gdk_pixbuf_animation_get_static_image(incremental),
                          gdk_pixbuf_animation_get_static_image(whole)));
    CheckFrames(incremental, shown);
    g_object_unref(incremental);
    g_object_unref(whole);
  }
  return 0;
}
