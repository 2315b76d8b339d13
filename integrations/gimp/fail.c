/*
 * Formats the message into a temporary that is freed after GLib copies it; the constant FALSE lets
 * callers write `return Fail(...)`.
 */
#include "fail.h"

#include <stdarg.h>

gboolean Fail(GError** error, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  gchar* message = g_strdup_vprintf(format, arguments);
  va_end(arguments);
  g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, message);
  g_free(message);
  return FALSE;
}
