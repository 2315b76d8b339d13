/*
 * Probes a file, then opens it as a single picture on one layer or as a pack with a layer per
 * entry. A pack is decoded in two passes: the first compares palettes to decide between an indexed
 * and an RGB image, which must be known before the image is created, and the second fills the
 * layers. The variant and pack position of what was opened are recorded on the image and its
 * layers, for an export "as opened" to use. Inner functions report the bare reason through Fail,
 * and OpenKvr puts the file's name in front.
 */
#include "kvr_open.h"

#include <string.h>

#include <kvr.h>
#include <libgimp/gimp.h>

#include "fail.h"
#include "kvr_parasites.h"
#include "layer_pixels.h"

/* A new image of `width` × `height` for the file at `path`: indexed with `palette` as its colour
 * map, or RGB when `palette` is null. */
static gint32 NewImage(uint32_t width, uint32_t height, const kvr_palette* palette, const gchar* path) {
  const gint32 image = gimp_image_new((gint)width, (gint)height, palette != NULL ? GIMP_INDEXED : GIMP_RGB);
  gimp_image_set_filename(image, path);
  /* GIMP takes the number of colours here, not of bytes: 16 entries are 48 bytes of `rgb`. */
  if (palette != NULL) gimp_image_set_colormap(image, &palette->rgb[0][0], (gint)palette->count);
  return image;
}

/* Adds a layer of `info`'s size at 0,0 and `position` in the stack (0 the top), holding
 * `pixels`: indexes in an indexed image, else red, green and blue. */
static gint32 AddLayer(gint32 image, const char* name, const kvr_picture_info* info, const void* pixels,
                       gint position) {
  /* The layer type follows the image, so `pixels` must be decoded to match: one byte a pixel when
     indexed, three when RGB, without alpha. */
  const GimpImageType type = gimp_image_base_type(image) == GIMP_INDEXED ? GIMP_INDEXED_IMAGE : GIMP_RGB_IMAGE;
  const gint32 layer = gimp_layer_new(image, name, (gint)info->width, (gint)info->height, type, 100.0,
                                      GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, layer, -1, position);
  WriteDrawable(layer, pixels);
  return layer;
}

/* The functions below open the file at `path` into `*image`, or return FALSE with `*error` set. */

static gboolean OpenPicture(const gchar* path, const kvr_probe_result* probe, gint32* image, GError** error) {
  /* `missing` is how many of `length` bytes the file lacks: of 1000 with 200 missing, 800 remain. */
  if (probe->missing != 0) {
    return Fail(error, "the picture is cut short: it needs %u bytes and %u remain", probe->picture.length,
                (unsigned)(probe->picture.length - probe->missing));
  }
  /* A depth of 24 is direct colour, which has no palette; `palette` is therefore passed on only
     when `indexed` is set. */
  const int indexed = probe->picture.depth != 24;
  void* pixels = NULL;
  kvr_picture_info info;
  kvr_palette palette;
  const kvr_error rc = kvr_decode_file(path, indexed ? KVR_FORMAT_INDEX8 : KVR_FORMAT_RGB8, &pixels, NULL,
                                       &info, &palette);
  if (rc != KVR_OK) return Fail(error, "%s", kvr_strerror(rc));
  *image = NewImage(info.width, info.height, indexed ? &palette : NULL, path);
  AddLayer(*image, "Background", &info, pixels, 0);
  kvr_free(pixels);
  RememberImageVariant(*image, info.variant);
  return TRUE;
}

/* Comparing the counts first keeps memcmp to entries both palettes use; anything stored beyond
   `count` is ignored. */
static int SamePalette(const kvr_palette* a, const kvr_palette* b) {
  return a->count == b->count && memcmp(a->rgb, b->rgb, a->count * sizeof a->rgb[0]) == 0;
}

/* Whether every entry has one palette, which goes into `*palette`. Decodes each indexed entry
 * for its palette, and stops at the first direct-colour entry or the first palette that
 * differs. */
static kvr_error FindSharedPalette(const kvr_pack* pack, const kvr_entry* entries, size_t count,
                                   int* shared, kvr_palette* palette) {
  *shared = 0;
  /* Entry 0 fills `*palette` and later ones are compared with it, so a single indexed entry counts
     as shared. The early KVR_OK returns mean "not shared", not failure, and may leave `*palette`
     unset: callers must check `*shared` before reading it. */
  for (size_t i = 0; i < count; ++i) {
    if (entries[i].picture.depth == 24) return KVR_OK;
    void* indexes = NULL;
    kvr_palette own;
    const kvr_error rc = kvr_pack_decode_alloc(pack, i, KVR_FORMAT_INDEX8, &indexes, NULL, i == 0 ? palette : &own);
    kvr_free(indexes);
    if (rc != KVR_OK) return rc;
    if (i > 0 && !SamePalette(palette, &own)) return KVR_OK;
  }
  *shared = 1;
  return KVR_OK;
}

/* Needs at least one entry, for the first and last names, and reads `palette` only when `shared`
   is set. */
static void DescribePack(gint32 image, const kvr_entry* entries, size_t count, int shared,
                         const kvr_palette* palette) {
  size_t direct = 0;
  for (size_t i = 0; i < count; ++i) direct += entries[i].picture.depth == 24;
  gchar* how;
  if (shared) {
    how = g_strdup_printf("sharing one palette of %u colours: opened as an indexed image with that colour map",
                          palette->count);
  } else if (direct == count) {
    how = g_strdup("all in direct colour: opened as RGB layers");
  } else {
    how = g_strdup("not sharing one palette: opened as RGB layers");
  }
  gchar* comment = g_strdup_printf("KVR pack of %zu %s (%s to %s), %s.", count, count == 1 ? "picture" : "pictures",
                                   entries[0].name, entries[count - 1].name, how);
  SetImageComment(image, comment);
  g_free(comment);
  g_free(how);
}

/* The layers of the pack's entries, in order from the top. */
static kvr_error AddEntryLayers(gint32 image, const kvr_pack* pack, const kvr_entry* entries, size_t count,
                                int shared) {
  /* Position `i` is just below the layers already added, which keeps entry 0 on top. On an error
     the layers added so far stay in the image, for the caller to delete with it. */
  for (size_t i = 0; i < count; ++i) {
    void* pixels = NULL;
    const kvr_error rc = kvr_pack_decode_alloc(pack, i, shared ? KVR_FORMAT_INDEX8 : KVR_FORMAT_RGB8, &pixels,
                                               NULL, NULL);
    if (rc != KVR_OK) return rc;
    const gint32 layer = AddLayer(image, entries[i].name, &entries[i].picture, pixels, (gint)i);
    kvr_free(pixels);
    /* The export sorts layers by this index, so moving them in the stack does not change the
       pack's order. */
    RememberEntry(layer, i, entries[i].picture.variant);
    gimp_progress_update((double)(i + 1) / (double)count);
  }
  return KVR_OK;
}

static gboolean OpenEntries(const gchar* path, const kvr_pack* pack, gint32* image, GError** error) {
  const size_t count = kvr_pack_count(pack);
  kvr_cut cut;
  kvr_pack_cut(pack, &cut);
  /* An empty pack has two causes: data that is no pack at all, or a first picture that is itself
     incomplete. */
  if (count == 0) {
    if (!cut.found) return Fail(error, "neither a KVR picture nor a KVR pack");
    return Fail(error, "the pack is cut short inside its first picture: at byte %u it needs %u bytes and %u remain",
                cut.position, cut.needs, cut.remains);
  }
  kvr_entry* entries = g_new(kvr_entry, count);
  uint32_t width = 0;
  uint32_t height = 0;
  /* The canvas takes the largest width and the largest height separately: 64 × 32 and 16 × 128
     give 64 × 128. Smaller layers keep their own size. */
  for (size_t i = 0; i < count; ++i) {
    kvr_pack_entry(pack, i, &entries[i]);
    width = MAX(width, entries[i].picture.width);
    height = MAX(height, entries[i].picture.height);
  }
  int shared = 0;
  kvr_palette palette;
  kvr_error rc = FindSharedPalette(pack, entries, count, &shared, &palette);
  if (rc == KVR_OK) {
    *image = NewImage(width, height, shared ? &palette : NULL, path);
    rc = AddEntryLayers(*image, pack, entries, count, shared);
    /* A half-filled image is deleted, as the caller gets no image on failure. */
    if (rc != KVR_OK) gimp_image_delete(*image);
  }
  if (rc != KVR_OK) {
    g_free(entries);
    return Fail(error, "%s", kvr_strerror(rc));
  }
  RememberPack(*image, count);
  DescribePack(*image, entries, count, shared, &palette);
  /* A cut after at least one whole picture is a warning, not an error: the whole ones are already
     layers by now. */
  if (cut.found) {
    g_message("%s: the pack is cut short: the picture after %s, at byte %u, needs %u bytes and %u remain; "
              "the %zu %s before it %s open.",
              gimp_filename_to_utf8(path), entries[count - 1].name, cut.position, cut.needs, cut.remains, count,
              count == 1 ? "picture" : "pictures", count == 1 ? "is" : "are");
  }
  g_free(entries);
  return TRUE;
}

/* The pack stays open until OpenEntries returns, because both of its passes decode from it, and is
   closed whether or not that succeeded. */
static gboolean OpenPack(const gchar* path, gint32* image, GError** error) {
  kvr_pack* pack = NULL;
  const kvr_error rc = kvr_pack_open_file(path, &pack);
  if (rc != KVR_OK) return Fail(error, "%s", kvr_strerror(rc));
  const gboolean opened = OpenEntries(path, pack, image, error);
  kvr_pack_close(pack);
  return opened;
}

static gboolean OpenFile(const gchar* path, gint32* image, GError** error) {
  kvr_probe_result probe;
  const kvr_error rc = kvr_probe_file(path, &probe);
  if (rc != KVR_OK) return Fail(error, "%s", kvr_strerror(rc));
  switch (probe.kind) {
    case KVR_KIND_PICTURE: return OpenPicture(path, &probe, image, error);
    case KVR_KIND_PACK: return OpenPack(path, image, error);
    default: return Fail(error, "neither a KVR picture nor a KVR pack");
  }
}

gint32 OpenKvr(const gchar* path, GError** error) {
  gimp_progress_init_printf("Opening '%s'", gimp_filename_to_utf8(path));
  gint32 image = -1;
  /* On failure `image` may still hold the number of a deleted image, hence the explicit -1 below. */
  if (!OpenFile(path, &image, error)) {
    g_prefix_error(error, "Could not open '%s': ", gimp_filename_to_utf8(path));
    return -1;
  }
  return image;
}
