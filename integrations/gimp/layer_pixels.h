/* Pixels in and out of GIMP drawables, through their GEGL buffers (rows from the top, no
 * padding, 8 bits a sample), and an image's colour map. */
#ifndef KVR_GIMP_LAYER_PIXELS_H
#define KVR_GIMP_LAYER_PIXELS_H

#include <stddef.h>

#include <kvr.h>
#include <libgimp/gimp.h>

/* Writes `pixels` over the whole of `drawable`: one palette index a pixel for an indexed
 * drawable, else red, green and blue. */
void WriteDrawable(gint32 drawable, const void* pixels);

/* The whole of `drawable` in `format` (null: as its buffer holds it, which for an indexed
 * drawable is its indexes, with their alpha when it has one), in a block to release with g_free;
 * `*size` gets its bytes and `*read_as` the format. Null when the block cannot be had. */
guchar* ReadDrawable(gint32 drawable, const Babl* format, size_t* size, const Babl** read_as);

/* 1 when every `stride`-th byte of the `size` bytes at `samples`, from the `first`, is 255: the
 * alpha of pixels of that many bytes. */
int AllOpaque(const guchar* samples, size_t size, size_t stride, size_t first);

/* The colour map of an indexed `image` into `*palette` (its count 1 to 256), and 1; for any other
 * image no entry and 0. */
int ReadColourMap(gint32 image, kvr_palette* palette);

#endif
