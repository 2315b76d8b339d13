/*
 * Builds JSON text by plain appending. Each field goes through Key, which writes the separator and
 * the escaped name, and then adds its value to the same body string; the braces are added only
 * when the object is read out. Strings are copied byte by byte, with a strict UTF-8 check for
 * anything beyond ASCII.
 */
#include "core/json.h"

#include <cstdio>

namespace kvr {

namespace {

// The length of the well-formed UTF-8 sequence at `p` (of `left` bytes), or 0.
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
  const unsigned char lead = p[0];
  size_t length;
  uint32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
  // 82 AC starts with 2, becomes 0x82, then 0x20AC.
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates (ED A0 80 gives 0xD800) and
  // values past the last code point (F4 90 80 80).
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(bytes + i, text.size() - i);
      // Only one byte is given up, so a valid character right after a bad byte survives; a text
      // ending in E2 82 yields two replacement characters.
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
      // This branch has moved `i` itself, so the increment below must be skipped.
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

void JsonObject::Key(const char* key) {
  // An empty body means the first field, which takes no comma. Repeated keys are not detected;
  // both are written.
  if (!body_.empty()) body_ += ",";
  body_ += JsonString(key) + ":";
}

JsonObject& JsonObject::Add(const char* key, const std::string& value) {
  Key(key);
  body_ += JsonString(value);
  return *this;
}

JsonObject& JsonObject::Add(const char* key, uint64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Add(const char* key, int64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::AddBool(const char* key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

// The text goes in unescaped and unchecked, so a malformed value spoils the whole line.
JsonObject& JsonObject::AddRaw(const char* key, const std::string& json) {
  Key(key);
  body_ += json;
  return *this;
}

}  // namespace kvr
