/* What an image opened from KVR remembers, as persistent parasites, so that exporting it (even
 * after a round through XCF) writes it as it was: the variant of a picture (on the image) or of
 * each pack entry (on its layer), each entry's place in its pack, and that the image was a pack. */
#ifndef KVR_GIMP_PARASITES_H
#define KVR_GIMP_PARASITES_H

#include <stddef.h>

#include <glib.h>
#include <kvr.h>

void RememberImageVariant(gint32 image, kvr_variant variant);
void RememberEntry(gint32 layer, size_t index, kvr_variant variant);
void RememberPack(gint32 image, size_t count);

/* The variant the image was opened from (a picture), else KVR_VARIANT_AUTO. */
kvr_variant OpenedImageVariant(gint32 image);
/* The variant `layer` was opened from (a pack entry), else OpenedImageVariant. */
kvr_variant OpenedVariant(gint32 image, gint32 layer);
/* The layer's place in the pack it was opened from, or -1. */
int OpenedEntry(gint32 layer);
gboolean OpenedAsPack(gint32 image);

/* Sets the image's comment, the one GIMP shows in Image Properties. */
void SetImageComment(gint32 image, const char* text);

#endif
