/*
 * Measures a colour map by a round trip through libkvr: one pixel per entry is encoded and decoded
 * again, and the palette that comes back is compared with the original. The result keeps a count
 * and the worst entry, from which the sentence for the user is made.
 */
#include "colour_map_fit.h"

#include <stdlib.h>

kvr_error FitColourMap(const kvr_palette* colours, ColourMapFit* fit) {
  /* One row of the entries in order; an 8-bit variant holds any colour map GIMP has. */
  uint8_t indexes[256];
  const uint32_t count = colours->count;
  for (uint32_t i = 0; i < count; ++i) indexes[i] = (uint8_t)i;
  size_t size = 0;
  kvr_error rc = kvr_picture_size(KVR_VARIANT_PP, count, 1, &size);
  if (rc != KVR_OK) return rc;
  uint8_t* picture = g_try_malloc(size);
  if (picture == NULL) return KVR_ENOMEM;
  rc = kvr_encode_indexed(indexes, count, 1, colours, KVR_VARIANT_PP, picture, size);
  uint8_t decoded[256];
  kvr_palette written;
  /* Only the palette in `written` matters; the decoded indexes are not looked at. */
  if (rc == KVR_OK) rc = kvr_decode(picture, size, KVR_FORMAT_INDEX8, decoded, sizeof decoded, NULL, &written);
  g_free(picture);
  if (rc != KVR_OK) return rc;

  ColourMapFit result = {0, 0, -1, {0, 0, 0}, {0, 0, 0}};
  for (uint32_t i = 0; i < count; ++i) {
    /* An entry's difference is that of its worst channel, not a sum: (10, 20, 30) written as (8,
       16, 24) counts as 6. */
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int difference = abs(colours->rgb[i][c] - written.rgb[i][c]);
      if (difference > worst) worst = difference;
    }
    if (worst == 0) continue;
    ++result.inexact;
    /* Strictly greater, so among equally large differences the lowest entry is reported. */
    if (worst > result.largest) {
      result.largest = worst;
      result.entry = (int)i;
      for (int c = 0; c < 3; ++c) {
        result.from[c] = colours->rgb[i][c];
        result.to[c] = written.rgb[i][c];
      }
    }
  }
  *fit = result;
  return KVR_OK;
}

gchar* DescribeColourMapFit(const ColourMapFit* fit) {
  if (fit->inexact == 0) return NULL;
  return g_strdup_printf(
      "%d %s of the colour map cannot be held exactly by a KVR palette and will be written as the "
      "nearest colour it holds; the largest difference is %d in one channel (entry %d: "
      "#%02x%02x%02x becomes #%02x%02x%02x).",
      fit->inexact, fit->inexact == 1 ? "colour" : "colours", fit->largest, fit->entry,
      fit->from[0], fit->from[1], fit->from[2], fit->to[0], fit->to[1], fit->to[2]);
}
