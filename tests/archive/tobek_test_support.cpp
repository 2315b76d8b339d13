/*
 * Builds the strings, scratch files, packs and expected records that Tobek's tests use, mostly by
 * way of the shared fixtures, and cuts a returned list block into records for comparison.
 */
#include "tobek_test_support.h"

#include <cstdio>

namespace tobek_test {

ExactString::ExactString(const std::string& text) : data_(new char[text.size() + 1]) {
  std::memcpy(data_.get(), text.c_str(), text.size() + 1);
}

std::string FileWith(const std::string& name, const Bytes& bytes, size_t prefix) {
  return fixtures::ScratchFileWith(name, bytes, prefix);
}

fixtures::PackBuilder BackToBack(fixtures::Variant variant, uint32_t width, uint32_t height,
                                 size_t count) {
  fixtures::PackBuilder pack;
  for (size_t i = 0; i < count; ++i) {
    pack.Add(fixtures::MakeImage(variant, width, height, static_cast<uint32_t>(i + 1)));
  }
  return pack;
}

Bytes ExpectedRecord(uint32_t position, uint32_t length, uint32_t index) {
  return fixtures::ListedRecord(fixtures::kFileInfo, position, length, index);
}

std::vector<Bytes> RecordsOf(const Bytes& list, size_t recordSize) {
  std::vector<Bytes> records;
  EXPECT_EQ(list.size() % recordSize, 1u)
      << "a list block is " << recordSize << " * n + 1 bytes, have " << list.size();
  // The size expectation above does not leave the function, and back() on an empty list is
  // undefined.
  if (list.empty()) return records;
  EXPECT_EQ(list.back(), 0) << "the list ends with a zero byte";
  // The strict < leaves out the closing zero byte: 897 bytes of 448-byte records give at = 0 and
  // 448, then stop at 896.
  for (size_t at = 0; at + recordSize < list.size(); at += recordSize) {
    records.emplace_back(list.begin() + static_cast<long>(at), list.begin() + static_cast<long>(at + recordSize));
  }
  return records;
}

}  // namespace tobek_test
