#include "layer_pixels.h"

#include <string.h>

/* An indexed drawable's buffer holds palette indexes; read and written in the buffer's own
 * format, they are copied as they are. Any other format goes through colours, which would map
 * each index to the first entry of its colour. */
static const Babl* FormatOf(GeglBuffer* buffer, const Babl* format) {
  return format != NULL ? format : gegl_buffer_get_format(buffer);
}

void WriteDrawable(gint32 drawable, const void* pixels) {
  GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
  const Babl* format = FormatOf(buffer, gimp_drawable_is_indexed(drawable) ? NULL : babl_format("R'G'B' u8"));
  gegl_buffer_set(buffer, GEGL_RECTANGLE(0, 0, gimp_drawable_width(drawable), gimp_drawable_height(drawable)),
                  0, format, pixels, GEGL_AUTO_ROWSTRIDE);
  g_object_unref(buffer);
}

guchar* ReadDrawable(gint32 drawable, const Babl* format, size_t* size, const Babl** read_as) {
  GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
  format = FormatOf(buffer, format);
  const gint width = gimp_drawable_width(drawable);
  const gint height = gimp_drawable_height(drawable);
  const size_t bytes = (size_t)width * (size_t)height * (size_t)babl_format_get_bytes_per_pixel(format);
  guchar* pixels = g_try_malloc(bytes);
  if (pixels != NULL) {
    gegl_buffer_get(buffer, GEGL_RECTANGLE(0, 0, width, height), 1.0, format, pixels, GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
    *size = bytes;
    *read_as = format;
  }
  g_object_unref(buffer);
  return pixels;
}

int AllOpaque(const guchar* samples, size_t size, size_t stride, size_t first) {
  for (size_t at = first; at < size; at += stride) {
    if (samples[at] != 255) return 0;
  }
  return 1;
}

int ReadColourMap(gint32 image, kvr_palette* palette) {
  memset(palette, 0, sizeof *palette);
  if (gimp_image_base_type(image) != GIMP_INDEXED) return 0;
  gint colours = 0;
  guchar* map = gimp_image_get_colormap(image, &colours);
  palette->count = (uint32_t)CLAMP(colours, 0, 256);
  memcpy(palette->rgb, map, 3 * palette->count);
  g_free(map);
  return 1;
}
