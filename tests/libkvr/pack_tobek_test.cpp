// libkvr's packs held to Tobek's: the entries of every sample pack as GetArchiveInfo lists them,
// from memory and from the file; each entry's bytes as GetFile hands them over; and every file
// Tobek's IsSupported takes for a pack is one for kvr_probe.
#include <gtest/gtest.h>

#include "kvr.h"
#include "kvr_fixtures.h"
#include "libkvr_test_support.h"
#include "record_layout.h"
#include "tobek_test_support.h"

using libkvr_test::Bytes;

namespace {

// GetArchiveInfo's records, none when it lists nothing.
std::vector<Bytes> TobekRecords(const char* buf, LongPtr len, uint32_t flag) {
  HLOCAL list = nullptr;
  if (GetArchiveInfo(buf, len, flag, &list) != Ok) return {};
  return tobek_test::RecordsOf(tobek_test::TakeBlock(list));
}

// The entries of `pack` as libkvr lists them, as Tobek's records.
std::vector<Bytes> LibraryRecords(const kvr_pack* pack) {
  std::vector<Bytes> records;
  for (size_t k = 0; k < kvr_pack_count(pack); ++k) {
    kvr_entry entry;
    EXPECT_EQ(kvr_pack_entry(pack, k, &entry), KVR_OK);
    records.push_back(fixtures::ListedRecord(fixtures::kFileInfo, entry.position, entry.picture.length,
                                             static_cast<uint32_t>(k)));
    EXPECT_EQ(fixtures::RecordName(fixtures::kFileInfo, records.back().data()), entry.name);
  }
  return records;
}

TEST(PackAgainstTobek, EverySamplePackListsTheSameEntries) {
  int n = 0;
  for (const fixtures::NamedBytes& sample : fixtures::SamplePacks()) {
    const std::string path = libkvr_test::FileOf("tobek" + std::to_string(n++) + ".kvr", sample.bytes);
    const tobek_test::ExactBlock block(sample.bytes);
    kvr_pack* fromFile = nullptr;
    kvr_pack* fromMemory = nullptr;
    ASSERT_EQ(kvr_pack_open_file(path.c_str(), &fromFile), KVR_OK) << sample.name;
    ASSERT_EQ(kvr_pack_open(block.data(), block.size(), &fromMemory), KVR_OK) << sample.name;
    const std::vector<Bytes> want = TobekRecords(path.c_str(), 0, host_blocks::kFileInput);
    EXPECT_TRUE(LibraryRecords(fromFile) == want) << sample.name << " from the file";
    EXPECT_TRUE(LibraryRecords(fromMemory) == TobekRecords(block.address(), block.length(), host_blocks::kMemoryInput))
        << sample.name << " from memory";

    // Each entry's bytes, as GetFile hands them over from the file.
    for (size_t k = 0; k < kvr_pack_count(fromFile); ++k) {
      kvr_entry entry;
      ASSERT_EQ(kvr_pack_entry(fromFile, k, &entry), KVR_OK);
      HLOCAL handed = nullptr;
      ASSERT_EQ(GetFile(path.c_str(), entry.position, reinterpret_cast<char*>(&handed), host_blocks::kFileToMemory,
                        nullptr, 0),
                Ok)
          << sample.name << ", entry " << k;
      Bytes bytes(entry.picture.length);
      EXPECT_EQ(kvr_pack_read(fromFile, k, bytes.data(), bytes.size()), KVR_OK);
      EXPECT_TRUE(bytes == tobek_test::TakeBlock(handed)) << sample.name << ", entry " << k;
    }
    kvr_pack_close(fromFile);
    kvr_pack_close(fromMemory);
    tobek_test::ExpectNothingHeld(0, sample.name);
  }
}

TEST(PackAgainstTobek, WhatTobekTakesForAPackKvrProbeDoesToo) {
  // The sample packs, every sample picture, and the sample packs cut at a few places.
  std::vector<fixtures::NamedBytes> files = fixtures::SamplePacks();
  for (const fixtures::NamedBytes& image : fixtures::SampleImages()) files.push_back(image);
  for (const fixtures::NamedBytes& pack : fixtures::SamplePacks()) {
    for (size_t keep : {size_t{40}, pack.bytes.size() / 2, pack.bytes.size() - 3}) {
      if (keep >= pack.bytes.size()) continue;
      files.push_back({pack.name + " cut to " + std::to_string(keep), Bytes(pack.bytes.begin(), pack.bytes.begin() + keep)});
    }
  }
  int n = 0;
  for (const fixtures::NamedBytes& file : files) {
    const std::string path = libkvr_test::FileOf("probe" + std::to_string(n++) + ".kvr", file.bytes);
    // The head as a viewer shows it: 2 KiB, zeros after the end.
    Bytes head = file.bytes;
    head.resize(std::max<size_t>(head.size(), 2048), 0);
    const int32_t tobek = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(head.data()));
    kvr_probe_result fromFile, fromMemory;
    ASSERT_EQ(kvr_probe_file(path.c_str(), &fromFile), KVR_OK) << file.name;
    ASSERT_EQ(kvr_probe(file.bytes.data(), file.bytes.size(), &fromMemory), KVR_OK) << file.name;
    EXPECT_EQ(fromFile.kind, fromMemory.kind) << file.name;
    if (tobek == 1) {
      EXPECT_EQ(fromFile.kind, KVR_KIND_PACK) << file.name;
    }
    // Beyond Tobek's answer, a pack is a picture with more after it in which a walk sees another
    // header: then libkvr's own walk lists two entries, or a cut.
    if (tobek == 0 && fromFile.kind == KVR_KIND_PACK) {
      kvr_pack* pack = nullptr;
      ASSERT_EQ(kvr_pack_open_file(path.c_str(), &pack), KVR_OK);
      kvr_cut cut;
      kvr_pack_cut(pack, &cut);
      EXPECT_TRUE(kvr_pack_count(pack) >= 2 || cut.found) << file.name;
      kvr_pack_close(pack);
    }
  }
  tobek_test::ExpectNothingHeld(0, "probes");
}

}  // namespace
