#include "kvr_export.h"

#include <stdlib.h>
#include <string.h>

#include <kvr.h>
#include <libgimp/gimp.h>

#include "colour_map_fit.h"
#include "export_plan.h"
#include "fail.h"
#include "kvr_parasites.h"
#include "layer_pixels.h"

/* What every picture of one export shares. */
typedef struct ExportJob {
  gint32 image;           /* the image being exported (not a flattened copy) */
  const char* file;       /* its file's name, for messages */
  const ExportOptions* options;
  int indexed;            /* the image is indexed, with this colour map: */
  kvr_palette colour_map;
  int kept_colour_map;    /* some picture was written with the colour map as it is */
} ExportJob;

/* One encoded picture; `release` frees `bytes` (g_free or kvr_free, by who allocated them). */
typedef struct Picture {
  void* bytes;
  size_t size;
  void (*release)(void*);
} Picture;

gboolean ExportsPack(gint32 image, gint32 pack) {
  return pack == EXPORT_PACK_AS_OPENED ? OpenedAsPack(image) : pack == 1;
}

/* The layer's pixels as ReadDrawable reads them, with `*opaque` set from their alpha (1 when
 * they have none). */
static guchar* ReadLayer(gint32 layer, const Babl* format, size_t* size, int* opaque) {
  guchar* pixels = ReadDrawable(layer, format, size, &format);
  if (pixels == NULL) return NULL;
  const size_t stride = (size_t)babl_format_get_bytes_per_pixel(format);
  *opaque = !babl_format_has_alpha(format) || AllOpaque(pixels, *size, stride, stride - 1);
  return pixels;
}

/* Writes the indexes of an indexed layer, read with their alpha when it has one, as they are. */
static kvr_error WriteIndexes(const ExportJob* job, guchar* pixels, size_t size, uint32_t width, uint32_t height,
                              kvr_variant variant, Picture* picture) {
  const size_t count = (size_t)width * height;
  if (size == 2 * count) {
    for (size_t i = 0; i < count; ++i) pixels[i] = pixels[2 * i];
  }
  size_t bytes = 0;
  kvr_error rc = kvr_picture_size(variant, width, height, &bytes);
  if (rc != KVR_OK) return rc;
  void* out = g_try_malloc(bytes);
  if (out == NULL) return KVR_ENOMEM;
  rc = kvr_encode_indexed(pixels, width, height, &job->colour_map, variant, out, bytes);
  if (rc != KVR_OK) {
    g_free(out);
    return rc;
  }
  *picture = (Picture){out, bytes, g_free};
  return KVR_OK;
}

/* The layer's colours, with their alpha when it has any. */
static guchar* ReadColours(gint32 layer, size_t* size, int* opaque) {
  const char* format = gimp_drawable_has_alpha(layer) ? "R'G'B'A u8" : "R'G'B' u8";
  return ReadLayer(layer, babl_format(format), size, opaque);
}

/* Encodes the `pixels` ReadColours read as `variant` (KVR_VARIANT_AUTO: kvr_encode's choice). */
static kvr_error EncodeColours(const ExportJob* job, const guchar* pixels, size_t size, uint32_t width,
                               uint32_t height, kvr_variant variant, Picture* picture) {
  const kvr_format format = size == 4 * (size_t)width * height ? KVR_FORMAT_RGBA8 : KVR_FORMAT_RGB8;
  /* Threads as OpenMP decides; libimagequant's memory from the C library. */
  const kvr_encode_options options = {.variant = variant, .dither = job->options->dither, .threads = 0,
                                      .quantiser_malloc = NULL, .quantiser_free = NULL};
  void* out = NULL;
  size_t bytes = 0;
  const kvr_error rc = kvr_encode(pixels, width, height, format, &options, &out, &bytes, NULL);
  if (rc == KVR_OK) *picture = (Picture){out, bytes, kvr_free};
  return rc;
}

/* Encodes `layer` (called `what` in messages), opened from `opened` (KVR_VARIANT_AUTO: from no
 * KVR picture), as one picture. */
static gboolean EncodeLayer(ExportJob* job, gint32 layer, kvr_variant opened, const char* what, Picture* picture,
                            GError** error) {
  const uint32_t width = (uint32_t)gimp_drawable_width(layer);
  const uint32_t height = (uint32_t)gimp_drawable_height(layer);
  size_t size = 0;
  kvr_error rc = kvr_picture_size(KVR_VARIANT_DC, width, height, &size);
  if (rc != KVR_OK) return Fail(error, "%s is %u × %u pixels: %s", what, width, height, kvr_strerror(rc));

  /* An indexed layer is read as its indexes (with their alpha) first, and as colours only when
   * they cannot be written as they are. */
  ExportSource source = {job->indexed, (int)job->colour_map.count, 1, opened, (int)((width * height) % 2), 0};
  guchar* pixels = job->indexed ? ReadLayer(layer, NULL, &size, &source.opaque)
                                : ReadColours(layer, &size, &source.opaque);
  if (pixels != NULL && job->indexed) source.last_index = pixels[size - size / ((size_t)width * height)];
  const ExportPlan plan = PlanExport(job->options->variant, &source);
  if (pixels != NULL && job->indexed && !plan.exact) {
    g_free(pixels);
    pixels = ReadColours(layer, &size, &source.opaque);
  }
  if (pixels == NULL) return Fail(error, "%s: %s", what, kvr_strerror(KVR_ENOMEM));
  if (!source.opaque) {
    g_message("Exporting '%s': %s has pixels that are not fully opaque: they are flattened onto black.", job->file,
              what);
  }

  if (plan.exact) {
    rc = WriteIndexes(job, pixels, size, width, height, plan.variant, picture);
    job->kept_colour_map = 1;
  } else {
    rc = EncodeColours(job, pixels, size, width, height, plan.variant, picture);
  }
  g_free(pixels);
  if (rc != KVR_OK) {
    return Fail(error, "%s cannot be written as %s: %s", what,
                plan.variant == KVR_VARIANT_AUTO ? "KVR" : kvr_variant_name(plan.variant), kvr_strerror(rc));
  }
  return TRUE;
}

static gboolean WriteBytes(const gchar* path, const void* bytes, size_t size, GError** error) {
  return g_file_set_contents(path, bytes, (gssize)size, error);
}

/* The one visible top-level layer of `image`; -1 when none is, -2 when several are. */
static gint32 OnlyVisibleLayer(gint32 image) {
  gint count = 0;
  gint* layers = gimp_image_get_layers(image, &count);
  gint32 only = -1;
  for (gint i = 0; i < count && only != -2; ++i) {
    if (gimp_item_get_visible(layers[i])) only = only == -1 ? layers[i] : -2;
  }
  g_free(layers);
  return only;
}

static gboolean CoversCanvas(gint32 image, gint32 layer) {
  gint x = 0;
  gint y = 0;
  gimp_drawable_offsets(layer, &x, &y);
  return x == 0 && y == 0 && gimp_drawable_width(layer) == gimp_image_width(image) &&
         gimp_drawable_height(layer) == gimp_image_height(image) && !gimp_item_is_group(layer);
}

/* The visible layers as one layer of the canvas's size: the one visible layer itself when it
 * covers the canvas, so that an indexed one keeps its indexes (merging layers, or adding an
 * alpha channel, takes each index through its colour to the first entry of that colour); else
 * the visible layers merged in a copy of the image, which `*copy` receives (delete it after),
 * the rest of the canvas transparent. -1 when no layer is visible. */
static gint32 FlattenedLayer(gint32 image, gint32* copy) {
  *copy = -1;
  const gint32 only = OnlyVisibleLayer(image);
  if (only == -1) return -1;
  if (only != -2 && CoversCanvas(image, only)) return only;
  *copy = gimp_image_duplicate(image);
  const gint32 layer = gimp_image_merge_visible_layers(*copy, GIMP_CLIP_TO_IMAGE);
  gimp_layer_add_alpha(layer);
  gimp_layer_resize_to_image_size(layer);
  return layer;
}

static gboolean ExportPicture(ExportJob* job, const gchar* path, GError** error) {
  gint32 copy = -1;
  const gint32 layer = FlattenedLayer(job->image, &copy);
  gboolean done = layer != -1 || Fail(error, "nothing is visible");
  Picture picture = {NULL, 0, g_free};
  /* A merged layer keeps the parasites of the layer it was merged into: the picture is the
   * image's. */
  if (done) done = EncodeLayer(job, layer, OpenedImageVariant(job->image), "the image", &picture, error);
  if (copy != -1) gimp_image_delete(copy);
  if (done) done = WriteBytes(path, picture.bytes, picture.size, error);
  picture.release(picture.bytes);
  return done;
}

typedef struct PackLayer {
  gint32 layer;
  int entry; /* its place in the pack it was opened from, or -1 */
  int stack; /* its place in the stack, from the top */
} PackLayer;

/* The pack's order: the entries opened from a pack in their order, then the other layers from
 * the top of the stack. */
static int ComparePackOrder(const void* left, const void* right) {
  const PackLayer* a = left;
  const PackLayer* b = right;
  if ((a->entry < 0) != (b->entry < 0)) return a->entry < 0 ? 1 : -1;
  if (a->entry != b->entry) return a->entry < b->entry ? -1 : 1;
  return a->stack < b->stack ? -1 : a->stack > b->stack;
}

/* The visible top-level layers in the pack's order, in a block to g_free, and their count. */
static PackLayer* PackLayers(gint32 image, size_t* count) {
  gint layers_count = 0;
  gint* layers = gimp_image_get_layers(image, &layers_count);
  PackLayer* order = g_new(PackLayer, (size_t)MAX(layers_count, 1));
  size_t visible = 0;
  for (gint i = 0; i < layers_count; ++i) {
    if (!gimp_item_get_visible(layers[i])) continue;
    order[visible++] = (PackLayer){layers[i], OpenedEntry(layers[i]), i};
  }
  g_free(layers);
  qsort(order, visible, sizeof order[0], ComparePackOrder);
  *count = visible;
  return order;
}

static gboolean WritePack(const Picture* pictures, size_t count, const gchar* path, GError** error) {
  const void** bytes = g_new(const void*, count);
  size_t* sizes = g_new(size_t, count);
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = pictures[i].bytes;
    sizes[i] = pictures[i].size;
  }
  size_t size = 0;
  kvr_error rc = kvr_pack_write(bytes, sizes, count, NULL, 0, &size);
  void* pack = rc == KVR_OK ? g_try_malloc(size) : NULL;
  if (rc == KVR_OK && pack == NULL) rc = KVR_ENOMEM;
  if (rc == KVR_OK) rc = kvr_pack_write(bytes, sizes, count, pack, size, &size);
  gboolean done = rc == KVR_OK ? WriteBytes(path, pack, size, error)
                               : Fail(error, "the pack cannot be written: %s", kvr_strerror(rc));
  g_free(pack);
  g_free(sizes);
  g_free(bytes);
  return done;
}

static gboolean ExportPack(ExportJob* job, const gchar* path, GError** error) {
  size_t count = 0;
  PackLayer* order = PackLayers(job->image, &count);
  Picture* pictures = g_new0(Picture, MAX(count, 1));
  gboolean done = count > 0 || Fail(error, "no layer is visible");
  size_t encoded = 0;
  while (done && encoded < count) {
    const gint32 layer = order[encoded].layer;
    gchar* name = gimp_item_get_name(layer);
    gchar* what = g_strdup_printf("layer '%s'", name);
    done = EncodeLayer(job, layer, OpenedVariant(job->image, layer), what, &pictures[encoded], error);
    g_free(what);
    g_free(name);
    if (done) gimp_progress_update((double)++encoded / (double)(count + 1));
  }
  if (done) done = WritePack(pictures, count, path, error);
  for (size_t i = 0; i < encoded; ++i) pictures[i].release(pictures[i].bytes);
  g_free(pictures);
  g_free(order);
  return done;
}

static void WarnOfColourMap(const ExportJob* job) {
  ColourMapFit fit;
  if (FitColourMap(&job->colour_map, &fit) != KVR_OK) return;
  gchar* warning = DescribeColourMapFit(&fit);
  if (warning != NULL) g_message("Exporting '%s': %s", job->file, warning);
  g_free(warning);
}

gboolean ExportKvr(gint32 image, const gchar* path, const ExportOptions* options, gboolean warn_colour_map,
                   GError** error) {
  ExportJob job = {image, gimp_filename_to_utf8(path), options, 0, {0}, 0};
  job.indexed = ReadColourMap(image, &job.colour_map);
  gimp_progress_init_printf("Exporting '%s'", gimp_filename_to_utf8(path));
  const gboolean done = ExportsPack(image, options->pack) ? ExportPack(&job, path, error)
                                                          : ExportPicture(&job, path, error);
  if (!done) g_prefix_error(error, "Could not export '%s': ", job.file);
  if (done && warn_colour_map && job.kept_colour_map) WarnOfColourMap(&job);
  gimp_progress_update(1.0);
  return done;
}
