/* The export dialog: the variant, dithering, and for an image of several layers whether it
 * becomes a pack, with a warning when the colour map cannot be held exactly. */
#ifndef KVR_GIMP_EXPORT_DIALOG_H
#define KVR_GIMP_EXPORT_DIALOG_H

#include <glib.h>

#include "kvr_export.h"

/* Shows the dialog for exporting `image`, starting from `*options`, which it updates; TRUE when
 * the user chose to export. */
gboolean RunExportDialog(gint32 image, ExportOptions* options);

#endif
