// Which files the outputs of a run are, so that no run loses data to itself: two inputs of one
// run never write the same file (x/p.kvr and y/p.kvr into one folder, a.kvr and a.dat both
// becoming a.png), and no output is ever an input of the run, with or without --force (compared
// by device and inode, so another name of the file or a hard link to it counts too). Outputs are
// claimed while the run is planned, before anything is written; the input whose claim is refused
// fails, and the others go on.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "core/status.h"

namespace kvr {

class OutputClaims {
 public:
  // `inputs` are the run's inputs as the user named them; those that do not exist are no files.
  explicit OutputClaims(const std::vector<std::string>& inputs);

  // Claims for `input` the files `names` in `folder` ("" for the working folder), all of them or
  // none: fails when one of them is claimed already ("out/a.png is the output of x/a.kvr
  // already") or is an input ("the output d/000.KVR would replace the input d/000.KVR"). The
  // folder need not exist yet.
  Status Claim(const std::string& input, const std::string& folder, const std::vector<std::string>& names);

  // Claims the one file `path` for `input`.
  Status Claim(const std::string& input, const std::string& path);

 private:
  struct Input {
    dev_t device;
    ino_t inode;
    std::string name;
  };
  std::vector<Input> inputs_;
  std::map<std::string, std::string> claimedBy_;  // an output's full path, resolved, to its input
};

// The absolute form of `folder` with every symbolic link, "." and ".." of the part that exists
// resolved, and the rest appended as it is named, so that two names of one folder give one text.
std::string ResolvedFolder(const std::string& folder);

}  // namespace kvr
