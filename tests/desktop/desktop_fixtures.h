// The files the desktop integrations' tests open: pictures of every variant from 1 x 1 to
// 2048 x 2048 with odd widths, packs (whole and cut), and files that are no KVR picture to show.
// Drawn by the fixture builder; packs laid out by libkvr's pack writer, as `kvr pack` writes them.
#pragma once

#include <string>
#include <vector>

#include "kvr_fixtures.h"

namespace desktop {

enum class Kind {
  Picture,     // one picture, shown as itself
  Pack,        // entries shown in order (a cut pack: those before the cut)
  Unreadable,  // an error: no KVR picture or pack, or a picture cut short
};

struct Fixture {
  std::string name;  // also its file name, with ".kvr" or without
  Kind kind;
  fixtures::Bytes bytes;
};

std::vector<Fixture> Fixtures();

}  // namespace desktop
