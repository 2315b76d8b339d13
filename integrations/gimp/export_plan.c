#include "export_plan.h"

#include <string.h>

/* Palette entries of a variant: 16 for the 4-bit ones, 256 for the 8-bit ones, none for direct
 * colour (nor for KVR_VARIANT_AUTO, which is no variant yet). */
static int PaletteEntries(kvr_variant variant) {
  switch (variant) {
    case KVR_VARIANT_pp:
    case KVR_VARIANT_LONG4: return 16;
    case KVR_VARIANT_PP:
    case KVR_VARIANT_LONG8: return 256;
    default: return 0;
  }
}

static int HasLongHeader(kvr_variant variant) {
  return variant == KVR_VARIANT_LONG4 || variant == KVR_VARIANT_LONG8;
}

/* Whether `variant` stores every index of `source` as it is: 4-bit ones store none for the last
 * pixel of an odd count, which a reader shows as entry 0. */
static int HoldsEveryIndex(kvr_variant variant, const ExportSource* source) {
  return PaletteEntries(variant) != 16 || !source->odd_pixels || source->last_index == 0;
}

ExportPlan PlanExport(int requested, const ExportSource* source) {
  ExportPlan plan;
  if (requested != EXPORT_AS_OPENED && requested != KVR_VARIANT_AUTO) {
    plan.variant = (kvr_variant)requested;
  } else if (source->indexed) {
    const int longHeader = requested == EXPORT_AS_OPENED && HasLongHeader(source->opened);
    const kvr_variant four = longHeader ? KVR_VARIANT_LONG4 : KVR_VARIANT_pp;
    const int fourHolds = HoldsEveryIndex(four, source) && !(longHeader && source->odd_pixels);
    if (source->colours <= 16 && fourHolds) {
      plan.variant = four;
    } else {
      plan.variant = longHeader ? KVR_VARIANT_LONG8 : KVR_VARIANT_PP;
    }
  } else if (requested == EXPORT_AS_OPENED) {
    plan.variant = source->opened != KVR_VARIANT_AUTO ? source->opened : KVR_VARIANT_DC;
  } else {
    plan.variant = KVR_VARIANT_AUTO;
  }
  /* A 4-bit variant asked of a layer whose last index it cannot store goes through colours, where
   * the encoder puts the last pixel's colour at entry 0, so every pixel keeps its colour. */
  plan.exact = source->indexed && source->opaque && source->colours <= PaletteEntries(plan.variant) &&
               HoldsEveryIndex(plan.variant, source);
  return plan;
}

int ParseExportVariant(const char* text, int* variant) {
  if (strcmp(text, "as-opened") == 0) {
    *variant = EXPORT_AS_OPENED;
    return 1;
  }
  for (int v = KVR_VARIANT_AUTO; v <= KVR_VARIANT_LONG4; ++v) {
    if (strcmp(text, kvr_variant_name((kvr_variant)v)) == 0) {
      *variant = v;
      return 1;
    }
  }
  return 0;
}

const char* ExportVariantName(int variant) {
  return variant == EXPORT_AS_OPENED ? "as-opened" : kvr_variant_name((kvr_variant)variant);
}
