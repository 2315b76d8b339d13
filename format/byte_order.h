// Big-endian numbers in KVR bytes, built and laid down with shifts: no byte pointer is ever cast
// to a wider type.
#pragma once

#include <cstdint>

// Precondition: 2 (4) bytes are readable at p.
inline uint32_t ReadBe16(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}
inline uint32_t ReadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Precondition: 2 (4) bytes are writable at p. Only the low 16 bits of `value` count for the
// first.
inline void WriteBe16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}
inline void WriteBe32(uint8_t* p, uint32_t value) {
  WriteBe16(p, value >> 16);
  WriteBe16(p + 2, value);
}
