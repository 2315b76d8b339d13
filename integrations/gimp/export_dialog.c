/*
 * Builds and runs the export dialog for one image. The controls write straight into the caller's
 * ExportOptions as they change, so the options supply the starting values, must outlive the
 * dialog, and keep their changes even when the user cancels. The labels and the colour map warning
 * are worked out once, before the dialog is shown, and do not follow later choices.
 */
#include "export_dialog.h"

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include "colour_map_fit.h"
#include "export_plan.h"
#include "kvr_parasites.h"
#include "layer_pixels.h"
#include "procedures.h"

/* What "as opened" writes: each picture as it was, for a pack; else the variant export_plan.h
 * plans for the image. */
static gchar* AsOpenedLabel(gint32 image) {
  /* Asks about EXPORT_PACK_AS_OPENED and not about options->pack, so the label does not depend on
     the current layer choice. */
  if (ExportsPack(image, EXPORT_PACK_AS_OPENED)) return g_strdup("As opened (each picture as it was)");
  kvr_palette colour_map;
  const int indexed = ReadColourMap(image, &colour_map);
  const ExportSource source = {indexed, (int)colour_map.count, 1, OpenedImageVariant(image), 0, 0};
  return g_strdup_printf("As opened (%s)", kvr_variant_name(PlanExport(EXPORT_AS_OPENED, &source).variant));
}

static GtkWidget* VariantChoice(gint32 image, ExportOptions* options) {
  gchar* as_opened = AsOpenedLabel(image);
  GtkWidget* combo = gimp_int_combo_box_new(
      as_opened, EXPORT_AS_OPENED,
      "Smallest that loses nothing (auto)", KVR_VARIANT_AUTO,
      "pp: 16 colours", KVR_VARIANT_pp,
      "PP: 256 colours", KVR_VARIANT_PP,
      "DC: direct colour", KVR_VARIANT_DC,
      "long4: 16 colours, long header", KVR_VARIANT_LONG4,
      "long8: 256 colours, long header", KVR_VARIANT_LONG8,
      NULL);
  g_free(as_opened);
  /* gimp_int_combo_box_get_active serves as the callback itself: its second parameter is where to
     store the value, and the signal passes &options->variant there. The item that matches the
     current options->variant starts out selected. */
  gimp_int_combo_box_connect(GIMP_INT_COMBO_BOX(combo), options->variant, G_CALLBACK(gimp_int_combo_box_get_active),
                             &options->variant);
  return combo;
}

/* Stores 1, 0 or EXPORT_PACK_AS_OPENED in options->pack. The label of the last one says which of
   the other two it amounts to for this image. */
static GtkWidget* PackChoice(gint32 image, ExportOptions* options) {
  gchar* as_opened = g_strdup_printf("As opened (%s)", ExportsPack(image, EXPORT_PACK_AS_OPENED)
                                                           ? "a pack" : "one picture");
  GtkWidget* combo = gimp_int_combo_box_new(
      as_opened, EXPORT_PACK_AS_OPENED,
      "A pack: one picture per visible layer", 1,
      "One picture of the visible layers", 0,
      NULL);
  g_free(as_opened);
  gimp_int_combo_box_connect(GIMP_INT_COMBO_BOX(combo), options->pack, G_CALLBACK(gimp_int_combo_box_get_active),
                             &options->pack);
  return combo;
}

/* The warning about an indexed image's colour map, or null when it is held exactly. */
static GtkWidget* ColourMapWarning(gint32 image) {
  kvr_palette palette;
  if (!ReadColourMap(image, &palette)) return NULL;
  ColourMapFit fit;
  /* A failed measurement is treated like an exact fit: the dialog appears without a warning and
     the export can go on. */
  gchar* text = FitColourMap(&palette, &fit) == KVR_OK ? DescribeColourMapFit(&fit) : NULL;
  if (text == NULL) return NULL;
  GtkWidget* box = gtk_hbox_new(FALSE, 12);
  gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_icon_name(GIMP_ICON_DIALOG_WARNING, GTK_ICON_SIZE_DIALOG),
                     FALSE, FALSE, 0);
  GtkWidget* label = gtk_label_new(text);
  g_free(text);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  return box;
}

gboolean RunExportDialog(gint32 image, ExportOptions* options) {
  /* Has to come before the first widget is made, because it initializes GTK. */
  gimp_ui_init(PLUG_IN_BINARY, FALSE);
  GtkWidget* dialog = gimp_export_dialog_new("KVR", PLUG_IN_BINARY, SAVE_PROC);
  GtkWidget* content = gtk_vbox_new(FALSE, 12);
  gtk_container_set_border_width(GTK_CONTAINER(content), 12);
  gtk_box_pack_start(GTK_BOX(gimp_export_dialog_get_content_area(dialog)), content, TRUE, TRUE, 0);

  GtkWidget* table = gtk_table_new(2, 2, FALSE);
  gtk_table_set_col_spacings(GTK_TABLE(table), 6);
  gtk_table_set_row_spacings(GTK_TABLE(table), 6);
  gtk_box_pack_start(GTK_BOX(content), table, FALSE, FALSE, 0);
  gimp_table_attach_aligned(GTK_TABLE(table), 0, 0, "_Variant:", 0.0, 0.5, VariantChoice(image, options), 1, FALSE);
  gint layers = 0;
  /* Called only for the number of layers; the array of ids is freed at once. */
  g_free(gimp_image_get_layers(image, &layers));
  /* An image that would go out as a pack gets the choice even with a single layer, so that the
     user can still ask for one picture. Where the row is left out, options->pack keeps the value
     it came with. */
  if (layers > 1 || ExportsPack(image, EXPORT_PACK_AS_OPENED)) {
    gimp_table_attach_aligned(GTK_TABLE(table), 0, 1, "_Layers:", 0.0, 0.5, PackChoice(image, options), 1, FALSE);
  }

  GtkWidget* dither = gtk_check_button_new_with_mnemonic("_Dither where colours are reduced");
  /* Set before the signal is connected, so the callback runs only for later changes. */
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(dither), options->dither);
  g_signal_connect(dither, "toggled", G_CALLBACK(gimp_toggle_button_update), &options->dither);
  gtk_box_pack_start(GTK_BOX(content), dither, FALSE, FALSE, 0);

  GtkWidget* warning = ColourMapWarning(image);
  if (warning != NULL) gtk_box_pack_start(GTK_BOX(content), warning, FALSE, FALSE, 0);

  gtk_widget_show_all(dialog);
  const gboolean chosen = gimp_dialog_run(GIMP_DIALOG(dialog)) == GTK_RESPONSE_OK;
  /* The response is taken first. Any answer but OK, closing the window included, returns FALSE.
     Destroying the dialog also ends the controls that point into `options`. */
  gtk_widget_destroy(dialog);
  return chosen;
}
