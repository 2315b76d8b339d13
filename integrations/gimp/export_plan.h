/* How each picture of an export is written: which variant, and whether the layer's indexes and
 * the image's colour map go into the file as they are or its colours are encoded (and reduced
 * where the variant's palette is smaller). Pure: no GIMP call. */
#ifndef KVR_GIMP_EXPORT_PLAN_H
#define KVR_GIMP_EXPORT_PLAN_H

#include <kvr.h>

/* The variant parameter holds a kvr_variant (KVR_VARIANT_AUTO: the smallest that loses nothing)
 * or this: every picture as it was opened. */
#define EXPORT_AS_OPENED (-1)

/* What a layer about to be written is. */
typedef struct ExportSource {
  int indexed;        /* 1 when the image is indexed; its colour map has `colours` entries */
  int colours;
  int opaque;         /* 1 when every pixel is fully opaque */
  kvr_variant opened; /* the variant the picture was opened from, KVR_VARIANT_AUTO for none */
  /* A 4-bit picture of an odd pixel count stores no index for its last pixel (a reader shows
   * entry 0), and the long 4-bit variant holds no odd count at all. */
  int odd_pixels;     /* 1 when width × height is odd */
  int last_index;     /* an indexed layer's index of its last pixel */
} ExportSource;

typedef struct ExportPlan {
  kvr_variant variant; /* KVR_VARIANT_AUTO leaves the choice to kvr_encode */
  int exact;           /* 1: the indexes and the colour map are written as they are */
} ExportPlan;

/* The plan for `source` when `requested` (EXPORT_AS_OPENED or a kvr_variant) was asked for.
 * An indexed layer keeps its indexes whenever the variant's palette holds its colour map, as
 * 4-bit for at most 16 entries, else 8-bit, with the long header when it was opened from one
 * (8-bit, too, when 4-bit cannot hold its last pixel's index: an odd pixel count whose last
 * index is not 0, or any odd count with the long header);
 * anything else has its colours encoded: as opened, or direct colour for a picture that was not
 * opened from KVR. */
ExportPlan PlanExport(int requested, const ExportSource* source);

/* "as-opened", "auto", "pp", "PP", "DC", "long4" or "long8" (exactly) into `*variant`;
 * returns 1, or 0 for any other text. */
int ParseExportVariant(const char* text, int* variant);

/* The name ParseExportVariant reads for `variant`. */
const char* ExportVariantName(int variant);

#endif
