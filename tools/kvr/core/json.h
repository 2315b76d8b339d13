// JSON output for scripts: one object per line, built field by field.
#pragma once

#include <cstdint>
#include <string>

namespace kvr {

// `text` as a JSON string literal. Control characters are escaped; bytes that are not UTF-8 (a
// file name can hold any) become U+FFFD, so the output always parses.
std::string JsonString(const std::string& text);

class JsonObject {
 public:
  JsonObject& Add(const char* key, const std::string& value);
  JsonObject& Add(const char* key, const char* value) { return Add(key, std::string(value)); }
  JsonObject& Add(const char* key, uint64_t value);
  JsonObject& Add(const char* key, int64_t value);
  JsonObject& Add(const char* key, int value) { return Add(key, static_cast<int64_t>(value)); }
  JsonObject& Add(const char* key, uint32_t value) { return Add(key, static_cast<uint64_t>(value)); }
  JsonObject& AddBool(const char* key, bool value);
  // `json` is already JSON: an object or an array.
  JsonObject& AddRaw(const char* key, const std::string& json);
  std::string str() const { return "{" + body_ + "}"; }

 private:
  void Key(const char* key);
  std::string body_;
};

}  // namespace kvr
