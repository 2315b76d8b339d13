// Errors, versions and variant names.
#include "internal.h"

namespace libkvr {

namespace {

// Row per reason of the logic, in the order of the enum.
constexpr kvr_error kErrorOf[] = {
    /* Done */ KVR_OK,
    /* TooShort */ KVR_ENOTKVR,
    /* NotAPicture */ KVR_ENOTKVR,
    /* NothingListed */ KVR_ENOTKVR,
    /* NoSuchEntry */ KVR_ENOENTRY,
    /* BadName */ KVR_EINVAL,
    /* BadArgument */ KVR_EINVAL,
    /* ReadFailed */ KVR_EIO,
    /* WriteFailed */ KVR_EIO,
    /* NoMemory */ KVR_ENOMEM,
    /* LockFailed */ KVR_ENOMEM,
    /* Cancelled */ KVR_EINVAL,
};
// Counts the rows only: a reason added before Cancelled without a row stops the build, but two
// rows in the wrong order would still compile. Keep the rows in step with the enum by hand.
static_assert(sizeof kErrorOf / sizeof kErrorOf[0] == static_cast<unsigned>(Reason::Cancelled) + 1,
              "an error for every reason");

// The C API numbers the variants from 1 in the format's order.
static_assert(static_cast<int>(KVR_VARIANT_PP) == static_cast<int>(PictureVariant::Short8) + 1 &&
                  static_cast<int>(KVR_VARIANT_DC) == static_cast<int>(PictureVariant::Direct) + 1 &&
                  static_cast<int>(KVR_VARIANT_pp) == static_cast<int>(PictureVariant::Short4) + 1 &&
                  static_cast<int>(KVR_VARIANT_LONG8) == static_cast<int>(PictureVariant::Long8) + 1 &&
                  static_cast<int>(KVR_VARIANT_LONG4) == static_cast<int>(PictureVariant::Long4) + 1,
              "the variants in the format's order");

}  // namespace

// Indexes the table without a range check, so `reason` must be one of the enum's values. Several
// reasons share an error (TooShort and NotAPicture both become KVR_ENOTKVR), so the reason cannot
// be had back from the result.
kvr_error ErrorFor(Reason reason) { return kErrorOf[static_cast<unsigned>(reason)]; }

kvr_variant PublicVariant(PictureVariant variant) {
  // The shift by one rests on the assertions above, which stop the build if either enum is
  // reordered without the other.
  return static_cast<kvr_variant>(static_cast<int>(variant) + 1);
}

bool FormatVariant(kvr_variant variant, PictureVariant* out) {
  // The range test comes before the cast, so no value outside the format's enum is made. On false
  // `*out` is not written, and callers must test the result before they read it.
  if (variant < KVR_VARIANT_PP || variant > KVR_VARIANT_LONG4) return false;
  *out = static_cast<PictureVariant>(static_cast<int>(variant) - 1);
  return true;
}

kvr_picture_info PictureInfoOf(const ImageHeaderInfo& header) {
  return kvr_picture_info{PublicVariant(header.variant), static_cast<uint32_t>(header.width),
                          static_cast<uint32_t>(header.height), static_cast<uint32_t>(header.bitDepth),
                          header.totalLength};
}

}  // namespace libkvr

extern "C" {

const char* kvr_strerror(kvr_error error) {
  // There is no default case, so a compiler that checks switches over enums can point out an error
  // left without a text. A number outside the enum falls through to the last return.
  switch (error) {
    case KVR_OK: return "no error";
    case KVR_EINVAL: return "invalid argument";
    case KVR_ENOMEM: return "out of memory";
    case KVR_EIO: return "cannot read the file";
    case KVR_ENOTFILE: return "not a regular file";
    case KVR_ETOOLARGE: return "too large for KVR";
    case KVR_ENOTKVR: return "not a KVR picture";
    case KVR_ETRUNCATED: return "the picture runs past the end of its bytes";
    case KVR_ETRAILING: return "bytes follow the picture";
    case KVR_ENOENTRY: return "no such entry";
    case KVR_EBUFSIZ: return "buffer too small";
    case KVR_EFORMAT: return "pixel format unsuited to the picture";
    case KVR_ESIZE: return "a KVR picture is 1 to 2048 pixels each way";
    case KVR_EODD: return "the long 4-bit variant cannot hold an odd number of pixels";
    case KVR_EPALETTE: return "palette too large for the variant, or an index outside it";
    case KVR_EQUANTISE: return "the quantiser failed";
    case KVR_EOVERFLOW: return "size too large for memory";
  }
  return "unknown error";
}

uint32_t kvr_version(void) { return KVR_VERSION; }

#define KVR_TEXT(x) #x
// The extra step is needed because # does not expand its argument: KVR_TEXT(KVR_VERSION_MAJOR)
// alone would give the macro's name, while going through here gives its number.
#define KVR_NUMBER_TEXT(x) KVR_TEXT(x)
const char* kvr_version_string(void) {
  // Adjacent string literals are joined when compiling, so the result is one constant string that
  // the caller must not free.
  return KVR_NUMBER_TEXT(KVR_VERSION_MAJOR) "." KVR_NUMBER_TEXT(KVR_VERSION_MINOR) "." KVR_NUMBER_TEXT(
      KVR_VERSION_PATCH);
}

const char* kvr_variant_name(kvr_variant variant) {
  // Tested first because FormatVariant refuses it; any other value that names no variant gives a
  // null pointer, which callers must expect.
  if (variant == KVR_VARIANT_AUTO) return "auto";
  PictureVariant format;
  if (!libkvr::FormatVariant(variant, &format)) return nullptr;
  return TraitsOf(format).name;
}

}  // extern "C"
