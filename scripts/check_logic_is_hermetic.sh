#!/usr/bin/env bash
# The logic (recognizer, scan, walk, names, colour and row conversion) must build without the
# platform: none of its files may include the platform header or a system one.
set -euo pipefail
cd "$(dirname "$0")/.."
logic=(common/kvr_header.* common/plugin_info.* image/picture_decode.* image/direct_colour.* archive/pack_scan.* archive/entry_name.*)
bad=$(grep -lE '#include +[<"](platform[a-z_]*\.h|windows\.h|unistd\.h|fcntl\.h)' "${logic[@]}" 2>/dev/null || true)
if [ -n "$bad" ]; then
  echo "logic files that reach the platform:" >&2
  echo "$bad" >&2
  exit 1
fi
