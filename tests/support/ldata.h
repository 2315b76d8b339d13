// lData is as wide as a pointer, so a test hands its progress callback the address of its own
// record and the callback finds the record there. A plug-in that narrowed lData on its way to the
// callback would hand back a cut address, which the sanitizers catch at once.
#pragma once

#include "plugin_abi.h"

namespace ldata {

inline LongPtr Of(void* target) { return reinterpret_cast<LongPtr>(target); }

template <typename T>
T* As(LongPtr lData) {
  return reinterpret_cast<T*>(lData);
}

}  // namespace ldata
