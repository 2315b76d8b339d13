/* Exporting a GIMP image as a KVR picture or pack. */
#ifndef KVR_GIMP_EXPORT_H
#define KVR_GIMP_EXPORT_H

#include <glib.h>

/* The export's parameters, as the procedure takes them and the dialog sets them. */
typedef struct ExportOptions {
  gint32 variant; /* EXPORT_AS_OPENED (the default) or a kvr_variant (export_plan.h) */
  gint32 dither;  /* 1: Floyd-Steinberg dithering where colours are reduced */
  gint32 pack;    /* -1 as opened (the default), 0 the visible layers flattened into one
                     picture, 1 a pack of one picture per visible layer */
} ExportOptions;

#define EXPORT_PACK_AS_OPENED (-1)
#define EXPORT_DEFAULTS {-1, 0, EXPORT_PACK_AS_OPENED}

/* Whether an export of `image` with `pack` writes a pack. */
gboolean ExportsPack(gint32 image, gint32 pack);

/* Writes `image` to `path` (in the file system's encoding) as `options` say: each picture as
 * export_plan.h plans it; a pack's pictures in the order the pack was opened in (layers that
 * were not in it after those, top to bottom), laid out as the archive plug-in lists them.
 * Pixels that are not fully opaque are flattened onto black, with a warning; when
 * `warn_colour_map`, so is a colour map a KVR palette cannot hold exactly. The file is written
 * whole or not at all. Returns FALSE with `*error` set when a layer is larger than KVR allows,
 * nothing is visible, the encoder fails, or the file cannot be written. */
gboolean ExportKvr(gint32 image, const gchar* path, const ExportOptions* options, gboolean warn_colour_map,
                   GError** error);

#endif
