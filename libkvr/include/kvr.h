/* libkvr: reading and writing KVR pictures and packs.
 *
 * A KVR picture is a header, a palette of 15-bit colour words (4- and 8-bit pictures) and the
 * pixels, in one of five variants. A KVR pack is a run of pictures with no directory; its
 * entries are found by walking it, and are named 000.KVR, 001.KVR, ... in order. libkvr reads
 * both with the same code as the image and archive plug-ins, so what it shows is what a viewer
 * shows.
 *
 * Conventions:
 *   - Every function that can fail returns a kvr_error; KVR_OK is 0. kvr_strerror names each.
 *   - Out-parameters are written only when the result is KVR_OK, unless a function says more.
 *   - Pointers are never null unless a function says a parameter may be.
 *   - Memory the library allocates for the caller is released with kvr_free; a pack with
 *     kvr_pack_close. Buffers the caller provides are never kept.
 *   - No global state: every function may be called from any number of threads at once, and an
 *     open pack may be read from several threads at once.
 *   - Sizes are checked against overflow; an allocation that fails is KVR_ENOMEM.
 */
#ifndef KVR_H
#define KVR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KVR_API __attribute__((visibility("default")))
#else
#define KVR_API
#endif

#define KVR_VERSION_MAJOR 1
#define KVR_VERSION_MINOR 0
#define KVR_VERSION_PATCH 0
/* The version as one number, major << 16 | minor << 8 | patch, as kvr_version returns it. */
#define KVR_VERSION ((KVR_VERSION_MAJOR << 16) | (KVR_VERSION_MINOR << 8) | KVR_VERSION_PATCH)

typedef enum kvr_error {
  KVR_OK = 0,
  KVR_EINVAL,     /* an argument outside the function's contract */
  KVR_ENOMEM,     /* an allocation failed */
  KVR_EIO,        /* a file could not be opened or read */
  KVR_ENOTFILE,   /* the path names something other than a regular file */
  KVR_ETOOLARGE,  /* a file or pack larger than KVR allows */
  KVR_ENOTKVR,    /* the bytes hold no KVR picture (or pack) where one must be */
  KVR_ETRUNCATED, /* the picture runs past the end of its bytes */
  KVR_ETRAILING,  /* bytes follow what must be exactly one picture */
  KVR_ENOENTRY,   /* no entry of that index in the pack */
  KVR_EBUFSIZ,    /* the caller's buffer is too small */
  KVR_EFORMAT,    /* the pixel format does not suit the picture or the call */
  KVR_ESIZE,      /* a picture is 1 to 2048 pixels each way */
  KVR_EODD,       /* the long 4-bit variant cannot hold an odd number of pixels */
  KVR_EPALETTE,   /* a palette too large for the variant, or an index outside it */
  KVR_EQUANTISE,  /* the quantiser failed */
  KVR_EOVERFLOW   /* a size that does not fit in memory */
} kvr_error;

/* A short English description of `error` ("out of memory"); never null. */
KVR_API const char* kvr_strerror(kvr_error error);

/* The version of the library that runs, as KVR_VERSION, and as text ("1.0.0"). */
KVR_API uint32_t kvr_version(void);
KVR_API const char* kvr_version_string(void);

/* The largest width and height of a picture; the smallest is 1. */
#define KVR_MAX_SIDE 2048

/* The five variants of a picture header. KVR_VARIANT_AUTO only asks kvr_encode to choose. */
typedef enum kvr_variant {
  KVR_VARIANT_AUTO = 0,
  KVR_VARIANT_PP,    /* "PP": 6-byte header, 256 colours, 8 bits a pixel */
  KVR_VARIANT_DC,    /* "DC": 6-byte header, direct colour, 16 bits a pixel */
  KVR_VARIANT_pp,    /* "pp": 6-byte header, 16 colours, 4 bits a pixel */
  KVR_VARIANT_LONG8, /* "long8": 16-byte header, 256 colours, 8 bits a pixel */
  KVR_VARIANT_LONG4  /* "long4": 16-byte header, 16 colours, 4 bits a pixel */
} kvr_variant;

/* "PP", "DC", "pp", "long8", "long4", or "auto"; null for a value that is none of these. */
KVR_API const char* kvr_variant_name(kvr_variant variant);

/* What a picture's header says. */
typedef struct kvr_picture_info {
  kvr_variant variant;
  uint32_t width;  /* 1 to 2048 */
  uint32_t height; /* 1 to 2048 */
  uint32_t depth;  /* 4, 8 or 24: bits a pixel once decoded (24 for direct colour) */
  uint32_t length; /* bytes of header, palette and pixels */
} kvr_picture_info;

/* ---- Probing ---- */

typedef enum kvr_kind { KVR_KIND_NEITHER = 0, KVR_KIND_PICTURE, KVR_KIND_PACK } kvr_kind;

typedef struct kvr_probe_result {
  kvr_kind kind;
  kvr_picture_info picture; /* KVR_KIND_PICTURE: the picture at the start; else zeros */
  uint64_t trailing;        /* KVR_KIND_PICTURE: bytes after the picture, 0 for a whole file */
  uint64_t missing;         /* KVR_KIND_PICTURE: bytes the picture lacks when the input ends
                               inside it (it cannot be decoded then), else 0 */
} kvr_probe_result;

/* What the `size` bytes at `data` are, as a viewer takes them: a pack when the archive plug-in
 * would take them for one, else a picture when the image plug-in would; but a picture that fits
 * with more bytes after it, among which a walk from the start finds another picture header (a
 * listed entry, or one whose picture runs past the end), is a pack, cut short in that case.
 * Neither is not an error: KVR_OK with KVR_KIND_NEITHER.
 * Errors: KVR_ETOOLARGE for 4 GiB or more. `data` may be null when `size` is 0. */
KVR_API kvr_error kvr_probe(const void* data, size_t size, kvr_probe_result* result);

/* kvr_probe of the file at `path`, reading only the parts the answer needs.
 * Errors: KVR_EIO (cannot be opened or read), KVR_ENOTFILE (not a regular file, such as a folder
 * or a pipe, which is not waited on), KVR_ETOOLARGE (4 GiB or more). */
KVR_API kvr_error kvr_probe_file(const char* path, kvr_probe_result* result);

/* ---- Decoding ---- */

typedef enum kvr_format {
  KVR_FORMAT_RGB8 = 1,  /* red, green, blue: 3 bytes a pixel */
  KVR_FORMAT_RGBA8 = 2, /* red, green, blue, alpha (always 255): 4 bytes a pixel */
  KVR_FORMAT_INDEX8 = 3 /* one palette index a byte; 4- and 8-bit pictures only */
} kvr_format;

/* A picture's palette, widened to 8-bit channels as a viewer shows it. */
typedef struct kvr_palette {
  uint32_t count;        /* 16 or 256; 0 for direct colour */
  uint8_t rgb[256][3];   /* the first `count` entries; the rest zero */
} kvr_palette;

/* The bytes a decoded picture of `info` takes in `format`: width × height pixels, rows from the
 * top, no padding between rows. Errors: KVR_EFORMAT (KVR_FORMAT_INDEX8 of direct colour, or no
 * such format), KVR_ESIZE (a side outside 1 to 2048). */
KVR_API kvr_error kvr_decoded_size(const kvr_picture_info* info, kvr_format format, size_t* size);

/* Decodes the picture at the start of the `size` bytes at `data` into `out`, `out_size` bytes
 * of which at least kvr_decoded_size are written. A 4-bit picture of an odd pixel count stores no
 * index for its last pixel, which shows palette entry 0, as in a viewer. `info` and `palette`
 * may be null; they are written on KVR_OK.
 * Errors: KVR_ENOTKVR (no picture at the start), KVR_ETRUNCATED (its bytes end inside it),
 * KVR_EFORMAT, KVR_EBUFSIZ (`out_size` too small; nothing is written). */
KVR_API kvr_error kvr_decode(const void* data, size_t size, kvr_format format, void* out,
                             size_t out_size, kvr_picture_info* info, kvr_palette* palette);

/* kvr_decode into a buffer the library allocates: `*out` (release it with kvr_free) of
 * `*out_size` bytes. `out_size`, `info` and `palette` may be null. */
KVR_API kvr_error kvr_decode_alloc(const void* data, size_t size, kvr_format format, void** out,
                                   size_t* out_size, kvr_picture_info* info, kvr_palette* palette);

/* kvr_decode_alloc of the picture at the start of the file at `path` (a picture file, or a
 * pack's first entry). File errors as kvr_probe_file. */
KVR_API kvr_error kvr_decode_file(const char* path, kvr_format format, void** out,
                                  size_t* out_size, kvr_picture_info* info, kvr_palette* palette);

/* The palette of the picture at the start of the `size` bytes at `data` as its bytes store it:
 * `*count` colour words (16 or 256; 0 for direct colour) into `words`, in index order, and zeros
 * after them. A colour word holds a flag in bit 15, blue in bits 14-10, green in 9-5 and red in
 * 4-0; kvr_palette holds the same entries widened to 8-bit channels.
 * Errors: KVR_ENOTKVR (no picture at the start), KVR_ETRUNCATED (its bytes end inside it). */
KVR_API kvr_error kvr_palette_words(const void* data, size_t size, uint16_t words[256], uint32_t* count);

/* Releases memory the library allocated for the caller; null is ignored. */
KVR_API void kvr_free(void* memory);

/* ---- Packs ---- */

typedef struct kvr_pack kvr_pack;

/* One entry of a pack, as the archive plug-in lists it. */
typedef struct kvr_entry {
  char name[16];            /* "000.KVR", "001.KVR", ..., "1000.KVR", zero-terminated */
  uint32_t position;        /* of its first byte in the pack */
  kvr_picture_info picture; /* picture.length is the entry's length */
} kvr_entry;

/* A picture header after the last entry whose picture runs past the end of the pack: the
 * listing ends before it, silently in a viewer. */
typedef struct kvr_cut {
  int found;        /* 1 when the pack ends inside a picture, else 0 and the rest 0 */
  uint32_t position; /* where that picture begins */
  uint32_t needs;    /* its length */
  uint32_t remains;  /* the bytes from its position to the end of the pack */
} kvr_cut;

/* Walks the pack in the `size` bytes at `data`, which must stay unchanged until kvr_pack_close,
 * and returns it in `*pack`. Any bytes can be walked: a pack of no entry is KVR_OK, as is a lone
 * picture, which is a pack of one entry (see kvr_probe to tell them apart).
 * Errors: KVR_ETOOLARGE (4 GiB or more), KVR_ENOMEM. */
KVR_API kvr_error kvr_pack_open(const void* data, size_t size, kvr_pack** pack);

/* kvr_pack_open of the file at `path`, read a window at a time as a viewer reads it; the file
 * stays open, and is read by position, until kvr_pack_close. File errors as kvr_probe_file;
 * KVR_EIO also when a window of the walk cannot be read. */
KVR_API kvr_error kvr_pack_open_file(const char* path, kvr_pack** pack);

/* Releases the pack; null is ignored. */
KVR_API void kvr_pack_close(kvr_pack* pack);

/* The number of entries. */
KVR_API size_t kvr_pack_count(const kvr_pack* pack);

/* Entry `index` (from 0). Errors: KVR_ENOENTRY. */
KVR_API kvr_error kvr_pack_entry(const kvr_pack* pack, size_t index, kvr_entry* entry);

/* Whether, and where, the pack ends inside a picture. Never fails. */
KVR_API void kvr_pack_cut(const kvr_pack* pack, kvr_cut* cut);

/* Copies entry `index`'s bytes, exactly as stored, into `out` of `out_size` bytes (at least the
 * entry's picture.length). Errors: KVR_ENOENTRY, KVR_EBUFSIZ, KVR_EIO. */
KVR_API kvr_error kvr_pack_read(const kvr_pack* pack, size_t index, void* out, size_t out_size);

/* kvr_decode of entry `index`. Errors: KVR_ENOENTRY, KVR_EIO, and those of kvr_decode. */
KVR_API kvr_error kvr_pack_decode(const kvr_pack* pack, size_t index, kvr_format format, void* out,
                                  size_t out_size, kvr_palette* palette);

/* kvr_decode_alloc of entry `index`. */
KVR_API kvr_error kvr_pack_decode_alloc(const kvr_pack* pack, size_t index, kvr_format format,
                                        void** out, size_t* out_size, kvr_palette* palette);

/* ---- Encoding ---- */

typedef struct kvr_encode_options {
  kvr_variant variant; /* KVR_VARIANT_AUTO: the smallest of pp, PP and DC that loses nothing */
  int dither;          /* nonzero: Floyd-Steinberg dithering where colours are reduced */
  unsigned threads;    /* the most threads a quantisation takes; 0 leaves the choice to the
                          calling thread's OpenMP setting */
  /* The allocator a quantisation takes its memory from, or both null for the C library's malloc
   * and free. libimagequant does not check every allocation it makes, so a program that must
   * survive running out of memory inside a quantisation gives one that cannot fail there (one
   * that holds a reserve back, say). Both or neither. */
  void* (*quantiser_malloc)(size_t size);
  void (*quantiser_free)(void* memory);
} kvr_encode_options;

typedef struct kvr_encode_result {
  kvr_variant variant; /* the variant written */
  int quantised;       /* 1 when the colours were reduced to fit the palette */
  uint32_t colours;    /* distinct colour words in the picture as written */
} kvr_encode_result;

/* Encodes `width` × `height` pixels at `pixels` (rows from the top, no padding) in `format`
 * (RGB8, or RGBA8, whose colours are flattened onto black by their alpha) as a KVR picture, in
 * `*out` (release it with kvr_free) of `*out_size` bytes. Every colour first becomes its nearest
 * colour word; a 4- or 8-bit variant asked for on a picture of more colour words than its
 * palette holds reduces it with libimagequant; DC is never reduced. `options` may be null (auto,
 * no dither, threads 0, the C library's allocator); `result` may be null.
 * Errors: KVR_ESIZE, KVR_EODD (long4 of an odd pixel count), KVR_EFORMAT, KVR_EQUANTISE,
 * KVR_ENOMEM, KVR_EINVAL (one of the quantiser's allocator functions without the other). */
KVR_API kvr_error kvr_encode(const void* pixels, uint32_t width, uint32_t height, kvr_format format,
                             const kvr_encode_options* options, void** out, size_t* out_size,
                             kvr_encode_result* result);

/* The bytes of a `width` × `height` picture of `variant`. Errors: KVR_ESIZE, KVR_EODD,
 * KVR_EINVAL (KVR_VARIANT_AUTO or no such variant). */
KVR_API kvr_error kvr_picture_size(kvr_variant variant, uint32_t width, uint32_t height, size_t* size);

/* Writes a 4- or 8-bit picture of `variant` exactly: `indexes` (one a pixel, rows from the top)
 * into `palette`, whose entries become their nearest colour words (exactly themselves for the
 * colours a decoded palette holds); palette entries beyond its count are written as black. For
 * a 4-bit picture of an odd pixel count the last index is not stored (a viewer shows entry 0).
 * `out` receives kvr_picture_size bytes.
 * Errors: KVR_ESIZE, KVR_EODD, KVR_EINVAL (direct colour), KVR_EPALETTE (more entries than the
 * variant holds, or an index at or past the palette's count), KVR_EBUFSIZ. */
KVR_API kvr_error kvr_encode_indexed(const uint8_t* indexes, uint32_t width, uint32_t height,
                                     const kvr_palette* palette, kvr_variant variant, void* out,
                                     size_t out_size);

/* ---- Writing packs ---- */

/* A pack being laid out: start from all zeros, add its pictures in order, then put the padding
 * after them. The pictures lie back to back from the first byte, so the archive plug-in lists
 * them as 000.KVR, 001.KVR, ... in that order; the padding is the zero bytes its walk and its
 * probe need after the last picture. */
typedef struct kvr_pack_layout {
  uint64_t length;       /* the pictures' bytes so far */
  uint32_t count;
  uint32_t first_length;
  uint32_t last_length;
} kvr_pack_layout;

/* Adds the picture in the `size` bytes at `picture`, which must be exactly one whole picture, to
 * `layout`; the caller writes the bytes. On failure `layout` is unchanged.
 * Errors: KVR_ENOTKVR, KVR_ETRUNCATED, KVR_ETRAILING, KVR_ETOOLARGE (the pack would exceed
 * 2^31 - 1 bytes, the most a viewer can position in, padding included). */
KVR_API kvr_error kvr_pack_layout_add(kvr_pack_layout* layout, const void* picture, size_t size);

/* The zero bytes that follow the last picture. Errors: KVR_EINVAL for a layout of no picture. */
KVR_API kvr_error kvr_pack_layout_padding(const kvr_pack_layout* layout, uint32_t* padding);

/* Writes the pack of the `count` pictures `pictures[k]` of `sizes[k]` bytes into `out` of
 * `out_size` bytes and gives its length in `*size`; with `out` null only `*size` is written.
 * Errors: those of kvr_pack_layout_add, KVR_EINVAL (no picture), KVR_EBUFSIZ. */
KVR_API kvr_error kvr_pack_write(const void* const* pictures, const size_t* sizes, size_t count,
                                 void* out, size_t out_size, size_t* size);

#ifdef __cplusplus
}
#endif

#endif /* KVR_H */
