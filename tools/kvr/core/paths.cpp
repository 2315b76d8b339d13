/*
 * Cuts and joins path strings without touching the file system; FolderNamedAfter is built from the
 * other four functions.
 */
#include "core/paths.h"

namespace kvr {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Trailing slashes go first, so "x/y/" gives "y", while "/" alone gives an empty name.
std::string BaseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // For "/p.kvr" the folder is the root; an empty string would make the joined path relative.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Stem(const std::string& path) {
  const std::string base = BaseName(path);
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return base;
  return base.substr(0, dot);
}

std::string FolderNamedAfter(const std::string& path) {
  const std::string base = BaseName(path);
  const std::string stem = Stem(path);
  return JoinPath(FolderOf(path), stem == base ? base + ".entries" : stem);
}

}  // namespace kvr
