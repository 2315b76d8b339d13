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

ExportPlan PlanExport(int requested, const ExportSource* source) {
  ExportPlan plan;
  if (requested != EXPORT_AS_OPENED && requested != KVR_VARIANT_AUTO) {
    plan.variant = (kvr_variant)requested;
  } else if (source->indexed) {
    const int longHeader = requested == EXPORT_AS_OPENED && HasLongHeader(source->opened);
    if (source->colours <= 16) {
      plan.variant = longHeader ? KVR_VARIANT_LONG4 : KVR_VARIANT_pp;
    } else {
      plan.variant = longHeader ? KVR_VARIANT_LONG8 : KVR_VARIANT_PP;
    }
  } else if (requested == EXPORT_AS_OPENED) {
    plan.variant = source->opened != KVR_VARIANT_AUTO ? source->opened : KVR_VARIANT_DC;
  } else {
    plan.variant = KVR_VARIANT_AUTO;
  }
  plan.exact = source->indexed && source->opaque && source->colours <= PaletteEntries(plan.variant);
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
