// Tobek's GetFile into folders under a double-byte ANSI code page (Japanese, 932), as Japanese
// users run viewers. In Shift JIS the second byte of many characters (表, 十, ソ, 能, 予, 申, ...)
// is 0x5C, the byte of a backslash: a folder whose name ends in one of them must still get the
// separator before the entry's name, so that every entry lands inside it. Both forms run; the
// wide exports are the control.
#include <set>
#include <string>
#include <vector>

#include "host_harness.h"
#include "kvr_fixtures.h"

using fixtures::Bytes;
using fixtures::Variant;

namespace {

const char* const kTobekExports[5] = {"GetPluginInfo", "IsSupported", "GetArchiveInfo", "GetFileInfo", "GetFile"};

// UTF-8 in the source. Every folder name ends in a character whose Shift JIS trail byte is 0x5C.
const char kPackName[] = "\xD1\x88\xD0\xB5\xD1\x81\xD1\x82\xD1\x8C\xD0\xB4\xD0\xB5\xD1\x81\xD1\x8F\xD1\x82-"
                         "\xE5\x85\xAD\xE5\x8D\x81.kvr";  // шестьдесят-六十.kvr
const char* const kFolderNames[] = {
    "\xE5\x87\xBA\xE5\x8A\x9B-\xE8\xA1\xA8",  // 出力-表
    "\xD1\x88\xD0\xB5\xD1\x81\xD1\x82\xD1\x8C\xD0\xB4\xD0\xB5\xD1\x81\xD1\x8F\xD1\x82-\xE5\x85\xAD\xE5\x8D\x81",  // шестьдесят-六十
    "\xE3\x82\xBD",  // ソ
    "\xE8\x83\xBD",  // 能
    "\xE4\xBA\x88",  // 予
    "\xE7\x94\xB3",  // 申
};
const char kOutName[] = "\xE5\x87\xBA\xE5\x8A\x9B-\xE8\xA1\xA8";  // 出力-表, 7 bytes in Shift JIS

// The system's longest path, with its terminating zero, and the room it leaves for a path.
constexpr size_t kMaxPath = MAX_PATH;

std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

Bytes ReadWide(const std::wstring& path) {
  Bytes bytes;
  HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD read = 0;
  CHECK(bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                          read == bytes.size()));
  CloseHandle(file);
  return bytes;
}

void WriteWide(const std::wstring& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(file != INVALID_HANDLE_VALUE) << "cannot create the pack";
  DWORD written = 0;
  CHECK(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size());
  CloseHandle(file);
}

// The names in a folder, "." and ".." left out.
std::set<std::wstring> NamesIn(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Long(folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.insert(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::wstring EntryName(size_t index) {
  std::wstring digits = std::to_wstring(index);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), L'0');
  return digits + L".KVR";
}

// Removes `path` and everything in it.
void RemoveTree(const std::wstring& path) {
  for (const std::wstring& name : NamesIn(path)) {
    const std::wstring inside = path + L"\\" + name;
    if (!DeleteFileW(Long(inside).c_str())) RemoveTree(inside);
  }
  RemoveDirectoryW(Long(path).c_str());
}

// An empty folder of the case's own (Wine reuses process numbers, so the scratch folder may hold
// an earlier run's), so that what the case finds beside its folders is its own doing.
std::wstring FreshRoot(const host::Context& context, const char* what) {
  const std::wstring root = host::Widen(fixtures::ScratchPath(std::string(what) + "-" + host::FormName(context.form)));
  RemoveTree(root);
  CHECK(CreateDirectoryW(Long(root).c_str(), nullptr)) << "cannot create the case's folder (error " << GetLastError() << ")";
  return root;
}

// GetFile of the entry at `position` into the folder `folder`, the destination in the run's form.
int32_t ExtractInto(const host::Plugin& tobek, const host::Context& context, const std::wstring& pack,
                    uint32_t position, const std::wstring& folder) {
  if (context.form == host::Form::Wide) {
    std::wstring dest = folder;
    return host::Invoke(tobek[5], "GetFile", pack.c_str(), position, &dest[0], 0, nullptr, 0);
  }
  const std::string packAnsi = host::ToAnsiCodePage(pack);
  std::string dest = host::ToAnsiCodePage(folder);
  return host::Invoke(tobek[5], "GetFile", packAnsi.c_str(), position, &dest[0], 0, nullptr, 0);
}

HOST_DOUBLE_BYTE_CASE(EveryEntryLandsInsideAFolderWhoseNameEndsInTrailByte5C) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports, context.form);
  if (tobek.module == nullptr) return;
  const std::wstring root = FreshRoot(context, "code-page");

  // Sixty entries of every variant (widths even: the long 4-bit variant holds no odd pixel
  // count), in a pack whose own name is Cyrillic and Japanese.
  fixtures::PackBuilder pack;
  std::vector<Bytes> images;
  const Variant variants[] = {Variant::ShortPP, Variant::ShortDC, Variant::Shortpp, Variant::Long8, Variant::Long4};
  for (uint32_t k = 0; k < 60; ++k) {
    images.push_back(fixtures::MakeImage(variants[k % 5], 4 + 2 * (k % 4), 1 + k % 3, k + 1));
    pack.Add(images.back()).AlignTo4();
  }
  pack.Gap(32);
  const std::wstring packPath = root + L"\\" + host::Widen(kPackName);
  WriteWide(packPath, pack.bytes());

  std::set<std::wstring> wantBeside = {host::Widen(kPackName)};
  for (const char* name : kFolderNames) {
    const std::wstring folderName = host::Widen(name);
    // The test proves something only if the name's last byte in the code page is 0x5C.
    const std::string ansi = host::ToAnsiCodePage(folderName);
    CHECK(!ansi.empty() && static_cast<uint8_t>(ansi.back()) == 0x5C) << "a folder name whose last byte is not 0x5C";
    const std::wstring folder = root + L"\\" + folderName;
    CHECK(CreateDirectoryW(Long(folder).c_str(), nullptr)) << "cannot create a folder";
    wantBeside.insert(folderName);
    std::set<std::wstring> wantInside;
    for (size_t k = 0; k < images.size(); ++k) {
      const int32_t rc = ExtractInto(tobek, context, packPath, pack.entries()[k].position, folder);
      CHECK(rc == 0) << "GetFile of entry " << k << ": " << rc;
      CHECK(ReadWide(folder + L"\\" + EntryName(k)) == images[k]) << "entry " << k << " is not inside its folder";
      wantInside.insert(EntryName(k));
    }
    CHECK(NamesIn(folder) == wantInside) << "the folder holds other files than the sixty entries";
  }
  CHECK(NamesIn(root) == wantBeside) << "entries were written beside their folders";
  host::UnloadPlugin(tobek);
}

// A destination that really ends in a backslash, after a character whose trail byte is 0x5C,
// gets no second one. The path is made as long as the system takes once the entry's name is
// joined to it, so that one more separator would not fit and GetFile would answer 6.
HOST_DOUBLE_BYTE_CASE(AFolderThatEndsInABackslashGetsNoSecondOne) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports, context.form);
  if (tobek.module == nullptr) return;
  const std::wstring root = FreshRoot(context, "code-page-long");
  const Bytes image = fixtures::MakeImage(Variant::ShortPP, 5, 3, 9);
  fixtures::PackBuilder pack;
  pack.Add(image).Add(fixtures::MakeImage(Variant::ShortDC, 3, 2, 10)).Gap(32);
  const std::wstring packPath = root + L"\\pack.kvr";
  WriteWide(packPath, pack.bytes());

  // Units of the path in the run's form: bytes of the code page, or UTF-16 units.
  const std::wstring out = host::Widen(kOutName);
  const auto units = [&](const std::wstring& text) {
    return context.form == host::Form::Wide ? text.size() : host::ToAnsiCodePage(text).size();
  };
  const size_t joinedMost = kMaxPath - 1;  // the longest path, without its terminator
  const size_t folderUnits = joinedMost - 1 - EntryName(0).size();  // the folder, then "\000.KVR"
  const size_t fixedUnits = units(root + L"\\" + out);
  CHECK(folderUnits > fixedUnits) << "the scratch folder's path is too long for this case";
  if (folderUnits <= fixedUnits) return;
  const std::wstring folder = root + L"\\" + std::wstring(folderUnits - fixedUnits, L'x') + out;
  CHECK(units(folder) == folderUnits);
  CHECK(CreateDirectoryW(Long(folder).c_str(), nullptr)) << "cannot create the long folder";

  for (const std::wstring& dest : {folder + L"\\", folder}) {
    const std::wstring target = folder + L"\\000.KVR";
    DeleteFileW(Long(target).c_str());
    const int32_t rc = ExtractInto(tobek, context, packPath, 0, dest);
    const bool slash = dest.back() == L'\\';
    CHECK(rc == 0) << "GetFile into the folder " << (slash ? "with" : "without") << " its backslash: " << rc;
    CHECK(ReadWide(target) == image) << "the entry is not inside the folder " << (slash ? "with" : "without")
                                     << " its backslash";
  }
  CHECK(NamesIn(root).size() == 2) << "an entry was written beside the folder";
  host::UnloadPlugin(tobek);
}

}  // namespace
