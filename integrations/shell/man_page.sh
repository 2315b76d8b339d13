#!/usr/bin/env bash
# Writes kvr's man page, kvr.1, with help2man from the program's own --help and --version and
# every command's --help, so that the page says what the program says.
#   man_page.sh KVR OUT.1
set -euo pipefail
kvr=$1
out=$2
include=$out.h2m

# Each command's help as a subsection of COMMANDS, kept as the program lays it out.
{
  echo "[COMMANDS]"
  "$kvr" --help | awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on { print $1 }' |
    while read -r command; do
      echo ".SS kvr $command"
      echo ".nf"
      # roff: a backslash is \e, and a line may not begin with a control character.
      "$kvr" "$command" --help | sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\\&&/"
      echo ".fi"
    done
} > "$include"

# The version alone: the rest of what --version prints names this build's files.
version=$("$kvr" --version | head -n 1)
help2man --no-info --name="KVR pictures and packs on the command line" --section=1 \
  --version-string="${version#kvr }" --include="$include" --output="$out" "$kvr"
