#include "entry_name.h"

#include <cstring>

namespace {

const char kNameSuffix[] = ".KVR";
constexpr uint32_t kSuffixLength = 4;
constexpr uint32_t kMinDigits = 3;  // the suffix starts at the 4th character of a listed name
const char kMethodTag[] = "Tobek";

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SuffixMatches(const char* at, bool ignoreCase) {
  for (uint32_t i = 0; i < kSuffixLength; ++i) {
    const char have = at[i];
    const char want = kNameSuffix[i];
    if (have == want) continue;
    if (!ignoreCase || !IsAsciiLetter(have) || ToUpperAscii(have) != want) return false;
  }
  return true;
}

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

uint32_t FormatEntryName(uint32_t index, char (&name)[kEntryNameCapacity]) {
  char digits[10];
  uint32_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  while (count < kMinDigits) digits[count++] = '0';
  uint32_t length = 0;
  while (count > 0) name[length++] = digits[--count];
  for (uint32_t i = 0; i < kSuffixLength; ++i) name[length++] = kNameSuffix[i];
  name[length] = '\0';
  return length;
}

int32_t ParseEntryName(const char* entryName, bool ignoreCase, int32_t* index) {
  // The suffix check reads the 4th to 7th characters only after the first ones are known not to
  // end the string, so a short name is never read past its terminator.
  for (uint32_t i = 0; i < kMinDigits + kSuffixLength; ++i) {
    if (entryName[i] == '\0') return BadArgument;
  }
  if (!SuffixMatches(entryName + kMinDigits, ignoreCase)) return BadArgument;

  const char* p = entryName;
  while (IsCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // At most three digits: the "." at the 4th character ends the number.
  int32_t value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  *index = negative ? -value : value;
  return Ok;
}

void BuildEntryRecord(const PackEntry& entry, uint32_t index, fileInfo* record) {
  fileInfo built;
  std::memset(&built, 0, sizeof built);
  std::memcpy(built.method, kMethodTag, sizeof kMethodTag);
  built.position = entry.position;
  built.compsize = entry.length;  // entries are stored as they are
  built.filesize = entry.length;
  char name[kEntryNameCapacity];
  const uint32_t length = FormatEntryName(index, name);
  std::memcpy(built.filename, name, length + 1);  // the bytes after the terminator stay zero
  std::memcpy(record, &built, sizeof built);
}

bool ListBlockLength(uint32_t count, uint32_t* length) {
  const uint64_t bytes = uint64_t{count} * sizeof(fileInfo) + 1;
  if (bytes > UINT32_MAX) return false;
  *length = static_cast<uint32_t>(bytes);
  return true;
}
