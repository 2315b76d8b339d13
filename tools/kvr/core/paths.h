// Path pieces for naming outputs: POSIX paths as the user typed them, '/' only.
#pragma once

#include <string>

namespace kvr {

// "a/b" + "c" = "a/b/c"; an empty folder gives `name` alone.
std::string JoinPath(const std::string& folder, const std::string& name);

// The last component: "x/y/p.kvr" gives "p.kvr".
std::string BaseName(const std::string& path);

// The folder part: "x/y/p.kvr" gives "x/y", "p.kvr" gives "".
std::string FolderOf(const std::string& path);

// The last component without its extension: "x/p.dat" gives "p", "x/.hidden" and "x/p" stay whole.
std::string Stem(const std::string& path);

// The folder named after a file, beside it: "x/p.dat" gives "x/p". A file with no extension would
// be its own folder, so "x/p" gives "x/p.entries".
std::string FolderNamedAfter(const std::string& path);

}  // namespace kvr
