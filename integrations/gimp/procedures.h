/* The plug-in's names in GIMP: its program and its two procedures. */
#ifndef KVR_GIMP_PROCEDURES_H
#define KVR_GIMP_PROCEDURES_H

#define PLUG_IN_BINARY "file-kvr"
#define LOAD_PROC "file-kvr-load"
#define SAVE_PROC "file-kvr-save"

#endif
