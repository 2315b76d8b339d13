// A progress callback's lData is 32 bits, too narrow for an address in a 64-bit test: callbacks
// find their test's record by a number instead. Safe from any thread.
#pragma once

#include <cstdint>

namespace ldata {

// The number under which `target` is found from now on.
int32_t Register(void* target);
// What `id` stands for; null once released or when it was never given out.
void* Find(int32_t id);
void Release(int32_t id);

}  // namespace ldata
