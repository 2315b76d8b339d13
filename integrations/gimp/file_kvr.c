/* file-kvr: KVR pictures and packs in GIMP 2.10. Registers a load procedure (for *.kvr and for
 * the headers' signatures, so files without the extension open too) and an export procedure,
 * and runs whichever GIMP calls. */
#include <string.h>

#include <libgimp/gimp.h>

#include "export_dialog.h"
#include "export_plan.h"
#include "fail.h"
#include "kvr_export.h"
#include "kvr_open.h"
#include "procedures.h"

/* The five signatures a KVR picture starts with: "PP", "DC" and "pp", and the long headers' two
 * 32-bit words. A pack starts with a picture or with filler before one, which no signature can
 * tell; packs are opened by their extension. */
#define KVR_MAGICS "0,string,PP,0,string,DC,0,string,pp,0,long,0x00010100,0,long,0x00000010"
#define KVR_MIME_TYPE "image/x-kvr"

static void Query(void) {
  static const GimpParamDef load_arguments[] = {
      {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
      {GIMP_PDB_STRING, "filename", "The name of the file to load"},
      {GIMP_PDB_STRING, "raw-filename", "The name entered"},
  };
  static const GimpParamDef load_results[] = {
      {GIMP_PDB_IMAGE, "image", "Output image"},
  };
  static const GimpParamDef save_arguments[] = {
      {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
      {GIMP_PDB_IMAGE, "image", "Input image"},
      {GIMP_PDB_DRAWABLE, "drawable", "Drawable to export (the image is exported: its visible layers)"},
      {GIMP_PDB_STRING, "filename", "The name of the file to export the image in"},
      {GIMP_PDB_STRING, "raw-filename", "The name entered"},
      {GIMP_PDB_STRING, "variant",
       "\"as-opened\" (each picture in the variant it was opened from; an indexed image 4-bit for at "
       "most 16 colours, else 8-bit; anything else direct colour), \"auto\" (the smallest that loses "
       "nothing), \"pp\", \"PP\", \"DC\", \"long4\" or \"long8\""},
      {GIMP_PDB_INT32, "dither", "1: Floyd-Steinberg dithering where colours are reduced, 0: none"},
      {GIMP_PDB_INT32, "pack",
       "-1: as opened (a pack if the image was opened from one), 0: the visible layers flattened into "
       "one picture, 1: a pack of one picture per visible layer"},
  };

  gimp_install_procedure(LOAD_PROC, "Opens KVR pictures and packs",
                         "Opens a KVR picture (4- and 8-bit ones as indexed images with their palette as "
                         "the colour map, direct colour as RGB) or a KVR pack (a layer per picture, "
                         "000.KVR first).",
                         "Tobek and Meran", "Tobek and Meran", "2025", "KVR picture or pack", NULL, GIMP_PLUGIN,
                         G_N_ELEMENTS(load_arguments), G_N_ELEMENTS(load_results), load_arguments, load_results);
  gimp_register_file_handler_mime(LOAD_PROC, KVR_MIME_TYPE);
  gimp_register_magic_load_handler(LOAD_PROC, "kvr", "", KVR_MAGICS);

  gimp_install_procedure(SAVE_PROC, "Exports KVR pictures and packs",
                         "Exports the image as a KVR picture, or its visible layers as a KVR pack of one "
                         "picture each. An indexed image keeps its indexes and colour map (as the nearest "
                         "colours a KVR palette holds); other images are encoded, and reduced to the "
                         "variant's palette where it is smaller. Called with only GIMP's five arguments, "
                         "the others take their defaults: as opened, no dither.",
                         "Tobek and Meran", "Tobek and Meran", "2025", "KVR picture or pack",
                         "INDEXED*, RGB*, GRAY*", GIMP_PLUGIN, G_N_ELEMENTS(save_arguments), 0, save_arguments,
                         NULL);
  gimp_register_file_handler_mime(SAVE_PROC, KVR_MIME_TYPE);
  gimp_register_save_handler(SAVE_PROC, "kvr", "");
}

/* The export's options for `run_mode`, from the arguments or the last export's; a calling error
 * with `*error` set for arguments out of range. */
static GimpPDBStatusType ExportOptionsFor(GimpRunMode run_mode, gint count, const GimpParam* arguments,
                                          ExportOptions* options, GError** error) {
  const ExportOptions defaults = EXPORT_DEFAULTS;
  *options = defaults;
  if (run_mode != GIMP_RUN_NONINTERACTIVE) {
    gimp_get_data(SAVE_PROC, options);
    return GIMP_PDB_SUCCESS;
  }
  if (count != 8) return GIMP_PDB_CALLING_ERROR;
  /* GIMP's own export (gimp-file-save) passes its five arguments and an empty variant: the
   * others then keep their defaults too, rather than taking 0 for "flatten". */
  const gchar* variant = arguments[5].data.d_string;
  if (variant == NULL || variant[0] == '\0') return GIMP_PDB_SUCCESS;
  options->dither = arguments[6].data.d_int32;
  options->pack = arguments[7].data.d_int32;
  if (!ParseExportVariant(variant, &options->variant)) {
    Fail(error, "no variant is called \"%s\"", variant);
    return GIMP_PDB_CALLING_ERROR;
  }
  if ((options->dither != 0 && options->dither != 1) || options->pack < -1 || options->pack > 1) {
    Fail(error, "dither is 0 or 1, and pack -1, 0 or 1");
    return GIMP_PDB_CALLING_ERROR;
  }
  return GIMP_PDB_SUCCESS;
}

static GimpPDBStatusType Export(gint count, const GimpParam* arguments, GError** error) {
  const GimpRunMode run_mode = (GimpRunMode)arguments[0].data.d_int32;
  const gint32 image = arguments[1].data.d_image;
  ExportOptions options;
  const GimpPDBStatusType status = ExportOptionsFor(run_mode, count, arguments, &options, error);
  if (status != GIMP_PDB_SUCCESS) return status;
  if (run_mode == GIMP_RUN_INTERACTIVE && !RunExportDialog(image, &options)) return GIMP_PDB_CANCEL;
  /* The dialog has shown the colour map's warning already. */
  if (!ExportKvr(image, arguments[3].data.d_string, &options, run_mode != GIMP_RUN_INTERACTIVE, error)) {
    return GIMP_PDB_EXECUTION_ERROR;
  }
  if (run_mode == GIMP_RUN_INTERACTIVE) gimp_set_data(SAVE_PROC, &options, sizeof options);
  return GIMP_PDB_SUCCESS;
}

static void Run(const gchar* name, gint count, const GimpParam* arguments, gint* result_count, GimpParam** results) {
  /* GIMP reads the results after Run returns; the process ends soon after. */
  static GimpParam values[2];
  GError* error = NULL;
  GimpPDBStatusType status = GIMP_PDB_CALLING_ERROR;
  gegl_init(NULL, NULL);
  *result_count = 1;
  *results = values;

  if (strcmp(name, LOAD_PROC) == 0 && count == 3) {
    const gint32 image = OpenKvr(arguments[1].data.d_string, &error);
    status = image != -1 ? GIMP_PDB_SUCCESS : GIMP_PDB_EXECUTION_ERROR;
    if (image != -1) {
      *result_count = 2;
      values[1].type = GIMP_PDB_IMAGE;
      values[1].data.d_image = image;
    }
  } else if (strcmp(name, SAVE_PROC) == 0 && count >= 5) {
    status = Export(count, arguments, &error);
  }

  values[0].type = GIMP_PDB_STATUS;
  values[0].data.d_status = status;
  if (status != GIMP_PDB_SUCCESS && error != NULL) {
    /* GIMP shows this reason in its "could not open" or "could not export" message. */
    *result_count = 2;
    values[1].type = GIMP_PDB_STRING;
    values[1].data.d_string = error->message;
  }
}

const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, Query, Run};

MAIN()
