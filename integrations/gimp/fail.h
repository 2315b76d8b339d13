/* The plug-in's errors: GIMP shows a procedure's GError message as the reason it gives. */
#ifndef KVR_GIMP_FAIL_H
#define KVR_GIMP_FAIL_H

#include <glib.h>

/* Sets `*error` to the message `format` makes of the arguments; returns FALSE. */
gboolean Fail(GError** error, const char* format, ...) G_GNUC_PRINTF(2, 3);

#endif
