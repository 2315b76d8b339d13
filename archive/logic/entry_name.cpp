#include "entry_name.h"

namespace {

const char kNameSuffix[] = ".KVR";
constexpr uint32_t kSuffixLength = 4;
constexpr uint32_t kMinDigits = 3;  // the suffix starts at the 4th character of a listed name
constexpr uint32_t kLongNameDigits = 4;  // names from 1000.KVR on

// Characters are compared as code units: a narrow name's bytes, a wide name's UTF-16 units. Only
// ASCII takes part in the rules, so a byte above 127 and a unit above 127 behave alike.
uint32_t Unit(char c) { return static_cast<unsigned char>(c); }
uint32_t Unit(char16_t c) { return c; }

bool IsAsciiLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint32_t ToUpperAscii(uint32_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

template <typename Char>
bool SuffixMatches(const Char* at, bool ignoreCase) {
  for (uint32_t i = 0; i < kSuffixLength; ++i) {
    const uint32_t have = Unit(at[i]);
    const uint32_t want = Unit(kNameSuffix[i]);
    if (have == want) continue;
    if (!ignoreCase || !IsAsciiLetter(have) || ToUpperAscii(have) != want) return false;
  }
  return true;
}

bool IsCSpace(uint32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// A name of four or more leading digits is one the listing gives from entry 1000 on: all the
// digits, with no leading zero, then the suffix; nothing after the suffix is looked at, as with
// the three-digit names. The suffix test stops at the first character that differs, so it never
// reads past the terminator of a short name.
template <typename Char>
Reason ParseLongName(const Char* entryName, bool ignoreCase, int64_t* index) {
  if (Unit(entryName[0]) == '0') return Reason::BadName;
  uint64_t value = 0;
  const Char* p = entryName;
  for (; IsDigit(Unit(*p)); ++p) {
    // Once beyond any index a pack can have, the value stops growing, so it cannot wrap round
    // to the index of a real entry.
    if (value <= UINT32_MAX) value = value * 10 + (Unit(*p) - '0');
  }
  if (!SuffixMatches(p, ignoreCase)) return Reason::BadName;
  *index = static_cast<int64_t>(value);
  return Reason::Done;
}

template <typename Char>
bool HasLongNameDigits(const Char* entryName) {
  for (uint32_t i = 0; i < kLongNameDigits; ++i) {
    if (!IsDigit(Unit(entryName[i]))) return false;  // a terminator ends the test here
  }
  return true;
}

template <typename Char>
Reason ParseName(const Char* entryName, bool ignoreCase, int64_t* index) {
  if (HasLongNameDigits(entryName)) return ParseLongName(entryName, ignoreCase, index);
  // The suffix check reads the 4th to 7th characters only after the first ones are known not to
  // end the string, so a short name is never read past its terminator.
  for (uint32_t i = 0; i < kMinDigits + kSuffixLength; ++i) {
    if (entryName[i] == 0) return Reason::BadName;
  }
  if (!SuffixMatches(entryName + kMinDigits, ignoreCase)) return Reason::BadName;

  const Char* p = entryName;
  while (IsCSpace(Unit(*p))) ++p;
  bool negative = false;
  if (Unit(*p) == '+' || Unit(*p) == '-') negative = Unit(*p++) == '-';
  // At most three digits: the "." at the 4th character ends the number.
  int64_t value = 0;
  while (IsDigit(Unit(*p))) value = value * 10 + static_cast<int64_t>(Unit(*p++) - '0');
  *index = negative ? -value : value;
  return Reason::Done;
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

Reason ParseEntryName(const char* entryName, bool ignoreCase, int64_t* index) {
  return ParseName(entryName, ignoreCase, index);
}

Reason ParseEntryName(const char16_t* entryName, bool ignoreCase, int64_t* index) {
  return ParseName(entryName, ignoreCase, index);
}

bool ListBlockLength(uint32_t count, uint32_t recordSize, uint32_t* length) {
  const uint64_t bytes = uint64_t{count} * recordSize + 1;
  if (bytes > UINT32_MAX) return false;
  *length = static_cast<uint32_t>(bytes);
  return true;
}
