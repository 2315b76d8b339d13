// What libkvr's C functions share inside: the one mapping from the logic's reasons to kvr_error,
// the variants in the C API's numbers and the format's, and the guard that turns a failed
// allocation of the C++ library into KVR_ENOMEM at the boundary.
#pragma once

#include <new>

#include "kvr.h"
#include "kvr_picture.h"
#include "reason.h"

namespace libkvr {

// The error a reason of the logic becomes.
kvr_error ErrorFor(Reason reason);

// The C API's variant for the format's, and back (false for KVR_VARIANT_AUTO and any value that
// names no variant).
kvr_variant PublicVariant(PictureVariant variant);
bool FormatVariant(kvr_variant variant, PictureVariant* out);

// What a recognized header says, in the C API's terms.
kvr_picture_info PictureInfoOf(const ImageHeaderInfo& header);

// Runs `body`, which returns a kvr_error; a std::bad_alloc thrown by the C++ library inside
// becomes KVR_ENOMEM, so that no exception crosses into C.
template <typename Body>
kvr_error Guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return KVR_ENOMEM;
  }
}

}  // namespace libkvr
