// Names the ANSI code page cannot spell: a pack and a picture whose file names, and a folder to
// extract into whose name, hold Cyrillic and Japanese characters, all through the wide exports.
// The ANSI run has no way to name these files, so the case runs in the wide run only.
#include <cstring>

#include "host_harness.h"
#include "kvr_fixtures.h"
#include "record_layout.h"

using fixtures::Bytes;
using fixtures::Variant;

namespace {

const char* const kTobekExports[5] = {"GetPluginInfo", "IsSupported", "GetArchiveInfo", "GetFileInfo", "GetFile"};
const char* const kMeranExports[5] = {"GetPluginInfo", "IsSupported", "GetPictureInfo", "GetPicture", "GetPreview"};

void WriteWideFile(const std::wstring& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(file != INVALID_HANDLE_VALUE) << "cannot create a file with a wide name";
  DWORD written = 0;
  CHECK(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size());
  CloseHandle(file);
}

Bytes ReadWideFile(const std::wstring& path) {
  Bytes bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD read = 0;
  CHECK(bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size()));
  CloseHandle(file);
  return bytes;
}

// "пакет-パック" and friends, as UTF-8 in the source.
const char kFolderName[] = "\xD0\xBF\xD0\xB0\xD0\xBA\xD0\xB5\xD1\x82-\xE3\x83\x91\xE3\x83\x83\xE3\x82\xAF";   // пакет-パック
const char kPackName[] = "\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2-\xE6\x9B\xB8\xE5\xBA\xAB.kvr";             // архив-書庫.kvr
const char kPictureName[] = "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB8\xD0\xBD\xD0\xBA\xD0\xB0-\xE7\xB5\xB5.kvr";  // картинка-絵.kvr
const char kOutName[] = "\xD0\xB2\xD1\x8B\xD0\xB2\xD0\xBE\xD0\xB4-\xE5\x87\xBA\xE5\x8A\x9B";                   // вывод-出力

HOST_CASE(WideNamesOutsideTheAnsiCodePage) {
  if (context.form != host::Form::Wide) return;
  // The names really are outside the code page: the ANSI form cannot carry them.
  BOOL lossy = FALSE;
  const std::wstring probe = host::Widen(kPackName);
  char narrow[64];
  WideCharToMultiByte(CP_ACP, 0, probe.c_str(), -1, narrow, sizeof narrow, nullptr, &lossy);
  CHECK(lossy) << "the test's names fit the ANSI code page; it would prove nothing";

  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports, context.form);
  host::Plugin meran = host::LoadPlugin(context.meranPath, kMeranExports, context.form);
  if (tobek.module == nullptr || meran.module == nullptr) return;
  const std::wstring folder = host::Widen(fixtures::ScratchPath(kFolderName));
  CreateDirectoryW(folder.c_str(), nullptr);
  fixtures::PackBuilder pack;
  const Bytes first = fixtures::MakeImage(Variant::ShortPP, 12, 9, 21), second = fixtures::MakeImage(Variant::Long4, 6, 5, 22);
  pack.Add(first).Add(second).Gap(40);
  std::wstring packPath = folder + L"\\" + host::Widen(kPackName);
  WriteWideFile(packPath, pack.bytes());
  const Bytes picture = fixtures::MakeImage(Variant::ShortDC, 7, 3, 23);
  const std::wstring picturePath = folder + L"\\" + host::Widen(kPictureName);
  WriteWideFile(picturePath, picture);

  // Listed and answered by name.
  const fixtures::FileInfoLayout& layout = fixtures::kFileInfoW;
  HLOCAL list = nullptr;
  CHECK(host::Invoke(tobek[3], "GetArchiveInfo", packPath.c_str(), 0, 0, &list) == 0) << "GetArchiveInfoW";
  const std::vector<uint8_t> records = host::TakeLocalBlock(list, "list block");
  CHECK(records.size() == 2 * layout.size + 1) << "list block of " << records.size() << " bytes";
  const Bytes want = fixtures::ListedRecord(layout, static_cast<uint32_t>(first.size()), static_cast<uint32_t>(second.size()), 1);
  std::vector<uint8_t> record(layout.size, 0xA5);
  CHECK(host::Invoke(tobek[4], "GetFileInfo", packPath.c_str(), 0, L"001.KVR", 0, record.data()) == 0) << "GetFileInfoW";
  CHECK(Bytes(record.begin(), record.end()) == want) << "record of 001.KVR";

  // Extracted into a folder whose name the code page cannot spell: the entry appears there under
  // its listed name.
  const std::wstring out = folder + L"\\" + host::Widen(kOutName);
  CreateDirectoryW(out.c_str(), nullptr);
  std::wstring dest = out;
  CHECK(host::Invoke(tobek[5], "GetFile", packPath.c_str(), first.size(), &dest[0], 0, nullptr, 0) == 0) << "GetFileW";
  CHECK(ReadWideFile(out + L"\\001.KVR") == second) << "the entry extracted into the folder";

  // The picture, and the extracted entry, decoded through the wide exports.
  std::vector<uint8_t> info(fixtures::kPictureInfo.size, 0xA5);
  CHECK(host::Invoke(meran[3], "GetPictureInfo", picturePath.c_str(), 0, 0, info.data()) == 0) << "GetPictureInfoW";
  CHECK(fixtures::ReadLe(&info[8], 4) == 7 && fixtures::ReadLe(&info[12], 4) == 3) << "picture size";
  for (const auto& c : {std::make_pair(picturePath, picture), std::make_pair(out + L"\\001.KVR", second)}) {
    HLOCAL infoBlock = nullptr, bits = nullptr;
    CHECK(host::Invoke(meran[4], "GetPicture", c.first.c_str(), 0, 0, &infoBlock, &bits, nullptr, 0) == 0) << "GetPictureW";
    const fixtures::ExpectedBitmap expected = fixtures::ReferenceDecode(c.second);
    CHECK(host::TakeLocalBlock(infoBlock, "info block") == expected.info) << "info block";
    CHECK(host::TakeLocalBlock(bits, "pixel block") == expected.pixels) << "pixel block";
  }
  CHECK(DeleteFileW(packPath.c_str()) && DeleteFileW(picturePath.c_str())) << "a file is still open";
  host::UnloadPlugin(meran);
  host::UnloadPlugin(tobek);
}

}  // namespace
