/*
 * Decides, before anything is written, whether a run's outputs collide. Outputs are compared with
 * each other by resolved path, since they may not exist yet, and with the inputs by device and
 * inode, which the constructor records. A claim checks every name first and records them only when
 * all pass.
 */
#include "core/output_claims.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "core/paths.h"

namespace kvr {

std::string ResolvedFolder(const std::string& folder) {
  std::string existing = folder.empty() ? "." : folder;
  while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
  std::vector<std::string> missing;  // the components below the part that exists, last first
  char resolved[PATH_MAX];
  // Drops the last component until realpath succeeds. For /tmp/a/b with only /tmp there, `missing`
  // becomes b, a, and the walk back below gives /tmp/a/b again.
  while (realpath(existing.c_str(), resolved) == nullptr) {
    const std::string parent = FolderOf(existing);
    missing.push_back(BaseName(existing));
    // No parent is left to try: a relative name is then resolved against the working folder.
    if (parent.empty() || parent == existing) {
      existing = parent.empty() ? "." : parent;
      if (realpath(existing.c_str(), resolved) == nullptr) return folder;  // nothing to resolve against
      break;
    }
    existing = parent;
  }
  std::string path = resolved;
  for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
    if (*part == "." || part->empty()) continue;
    // Resolved by text, as realpath did not cover this part; at the top it stays at "/".
    if (*part == "..") {
      path = FolderOf(path).empty() ? "/" : FolderOf(path);
      continue;
    }
    path = JoinPath(path, *part);
  }
  return path;
}

OutputClaims::OutputClaims(const std::vector<std::string>& inputs) {
  for (const std::string& name : inputs) {
    struct stat info;
    // stat follows links, so an input named through a symbolic link is recorded as the file it
    // leads to.
    if (stat(name.c_str(), &info) == 0) inputs_.push_back(Input{info.st_dev, info.st_ino, name});
  }
}

Status OutputClaims::Claim(const std::string& input, const std::string& folder, const std::vector<std::string>& names) {
  const std::string resolved = ResolvedFolder(folder);
  std::vector<std::string> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) {
    const std::string output = JoinPath(folder, name);
    // The key uses the resolved folder, so "out" and "./out" collide, while messages keep the
    // user's spelling.
    keys.push_back(JoinPath(resolved, name));
    const auto claimed = claimedBy_.find(keys.back());
    if (claimed != claimedBy_.end()) return Status::Fail(output + " is the output of " + claimed->second + " already");
    // The file a rename would replace: a symbolic link there is replaced itself, not followed.
    struct stat info;
    // Nothing exists under that name, so no input can be replaced.
    if (lstat(output.c_str(), &info) != 0) continue;
    for (const Input& other : inputs_) {
      if (other.device == info.st_dev && other.inode == info.st_ino) {
        return Status::Fail("the output " + output + " would replace the input " + other.name);
      }
    }
  }
  // Reached only when no name was refused, so a failed claim leaves no entries behind to block
  // later inputs.
  for (const std::string& key : keys) claimedBy_.emplace(key, input);
  return Status::Ok();
}

Status OutputClaims::Claim(const std::string& input, const std::string& path) {
  return Claim(input, FolderOf(path), {BaseName(path)});
}

}  // namespace kvr
