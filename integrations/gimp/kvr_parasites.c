/*
 * Keeps notes on GIMP images and layers about the KVR file they came from, as short text
 * parasites, and turns them back into variants, entry numbers and a pack flag. The Remember
 * functions write the notes and the Opened functions read them, so both sides must agree on the
 * names and text forms used here. A note that is missing or does not parse gives a fallback,
 * KVR_VARIANT_AUTO or -1, instead of an error.
 */
#include "kvr_parasites.h"

#include <stdlib.h>
#include <string.h>

#include <libgimp/gimp.h>

#include "export_plan.h"

#define VARIANT_PARASITE "kvr-variant"
#define ENTRY_PARASITE "kvr-entry"
#define PACK_PARASITE "kvr-pack"

/* The notes are stored without their terminating zero, which is why TextOf adds one on reading;
   SetImageComment counts it in. */
static GimpParasite* NewText(const char* name, const char* text, size_t length) {
  return gimp_parasite_new(name, GIMP_PARASITE_PERSISTENT, (guint32)length, text);
}

static void AttachToImage(gint32 image, const char* name, const char* text, size_t length) {
  GimpParasite* parasite = NewText(name, text, length);
  gimp_image_attach_parasite(image, parasite);
  gimp_parasite_free(parasite);
}

static void AttachToLayer(gint32 layer, const char* name, const char* text) {
  GimpParasite* parasite = NewText(name, text, strlen(text));
  gimp_item_attach_parasite(layer, parasite);
  gimp_parasite_free(parasite);
}

void RememberImageVariant(gint32 image, kvr_variant variant) {
  const char* name = kvr_variant_name(variant);
  AttachToImage(image, VARIANT_PARASITE, name, strlen(name));
}

void RememberEntry(gint32 layer, size_t index, kvr_variant variant) {
  /* Room for a 64-bit size_t: at most 20 digits and the terminating zero. */
  char text[24];
  g_snprintf(text, sizeof text, "%zu", index);
  AttachToLayer(layer, ENTRY_PARASITE, text);
  AttachToLayer(layer, VARIANT_PARASITE, kvr_variant_name(variant));
}

void RememberPack(gint32 image, size_t count) {
  char text[24];
  g_snprintf(text, sizeof text, "%zu", count);
  AttachToImage(image, PACK_PARASITE, text, strlen(text));
}

/* The parasite's data as a zero-terminated string (g_free it), or null when there is none. */
static gchar* TextOf(GimpParasite* parasite) {
  if (parasite == NULL) return NULL;
  gchar* text = g_strndup(gimp_parasite_data(parasite), gimp_parasite_data_size(parasite));
  gimp_parasite_free(parasite);
  return text;
}

/* Takes over `text` and frees it. EXPORT_AS_OPENED can come out of the parser but is no variant,
   so it becomes auto, as null and unknown text do. */
static kvr_variant VariantIn(gchar* text) {
  int variant = KVR_VARIANT_AUTO;
  if (text == NULL || !ParseExportVariant(text, &variant) || variant == EXPORT_AS_OPENED) {
    variant = KVR_VARIANT_AUTO;
  }
  g_free(text);
  return (kvr_variant)variant;
}

kvr_variant OpenedImageVariant(gint32 image) {
  return VariantIn(TextOf(gimp_image_get_parasite(image, VARIANT_PARASITE)));
}

kvr_variant OpenedVariant(gint32 image, gint32 layer) {
  const kvr_variant ofLayer = VariantIn(TextOf(gimp_item_get_parasite(layer, VARIANT_PARASITE)));
  return ofLayer != KVR_VARIANT_AUTO ? ofLayer : OpenedImageVariant(image);
}

int OpenedEntry(gint32 layer) {
  gchar* text = TextOf(gimp_item_get_parasite(layer, ENTRY_PARASITE));
  if (text == NULL) return -1;
  char* end = NULL;
  const long index = strtol(text, &end, 10);
  /* The number must fill the whole text: "12" gives 12, while "12x", "-3" and a text without
     digits give -1. */
  const int valid = end != text && *end == '\0' && index >= 0 && index <= G_MAXINT;
  g_free(text);
  return valid ? (int)index : -1;
}

/* The parasite's presence is the answer; the count RememberPack stored in it is not read. */
gboolean OpenedAsPack(gint32 image) {
  GimpParasite* parasite = gimp_image_get_parasite(image, PACK_PARASITE);
  const gboolean found = parasite != NULL;
  gimp_parasite_free(parasite);
  return found;
}

void SetImageComment(gint32 image, const char* text) {
  /* GIMP keeps the comment zero-terminated. */
  AttachToImage(image, "gimp-comment", text, strlen(text) + 1);
}
