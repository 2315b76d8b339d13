// The commands of kvr, in the order its help lists them: a new command is its own file and one
// row here.
#include "core/command.h"

namespace kvr {

const Command& InfoCommand();
const Command& ListCommand();
const Command& ExtractCommand();
const Command& ConvertCommand();
const Command& SheetCommand();
const Command& EncodeCommand();
const Command& PackCommand();
const Command& ThumbnailCommand();

const std::vector<const Command*>& CommandTable() {
  static const std::vector<const Command*> table = {
      &InfoCommand(),
      &ListCommand(),
      &ExtractCommand(),
      &ConvertCommand(),
      &SheetCommand(),
      &EncodeCommand(),
      &PackCommand(),
      &ThumbnailCommand(),
  };
  return table;
}

}  // namespace kvr
