/* How closely a KVR palette holds an image's colour map. A palette entry is a 15-bit colour
 * word, which a viewer widens to 8-bit channels, so most colours of a colour map made elsewhere
 * are written as the nearest colour a KVR picture can show; this says which differ, and by how
 * much, before the user exports. */
#ifndef KVR_GIMP_COLOUR_MAP_FIT_H
#define KVR_GIMP_COLOUR_MAP_FIT_H

#include <glib.h>
#include <kvr.h>

typedef struct ColourMapFit {
  int inexact;     /* entries that are not written exactly */
  int largest;     /* the largest difference of one channel, in levels of 255 */
  int entry;       /* the entry where it is */
  guchar from[3];  /* that entry's colour, */
  guchar to[3];    /* and the colour written in its place */
} ColourMapFit;

/* Measures `colours` (1 to 256 entries) against the palette libkvr writes of them, found by
 * writing a picture of one pixel of each entry and decoding it again, so the answer is exactly
 * what the exported file holds. Errors: those of kvr_encode_indexed and kvr_decode. */
kvr_error FitColourMap(const kvr_palette* colours, ColourMapFit* fit);

/* A sentence for the user about `fit` (release it with g_free), or null when every entry is
 * written exactly. */
gchar* DescribeColourMapFit(const ColourMapFit* fit);

#endif
