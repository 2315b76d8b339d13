/* Opening a KVR file as a GIMP image. */
#ifndef KVR_GIMP_OPEN_H
#define KVR_GIMP_OPEN_H

#include <glib.h>

/* Opens the KVR picture or pack at `path` (in the file system's encoding) as a new image and
 * returns it. A 4- or 8-bit picture becomes an indexed image whose colour map is its palette, a
 * direct-colour one an RGB image. A pack becomes one image with a layer per picture, named as
 * the archive plug-in lists them (000.KVR, 001.KVR, ...), the first on top, each at 0,0 on a
 * canvas as wide as the widest and as tall as the tallest: indexed when every picture has the
 * same palette, else RGB, as the image's comment says; a pack cut short after some whole
 * pictures opens those with a warning. Returns -1 with `*error` set when the file cannot be
 * read, is no KVR, or ends inside its first picture. */
gint32 OpenKvr(const gchar* path, GError** error);

#endif
