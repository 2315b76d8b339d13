#!/usr/bin/env bash
# The kvr tool is a host like any viewer: of the plug-ins' sources it may include only the
# boundary's header, common/plugin_abi.h, and it links none of their libraries (it loads the
# shared libraries with dlopen).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
plugin_headers=$(cd common && ls *.h; cd ../image && ls *.h; cd ../archive && ls *.h)
for header in $plugin_headers; do
  [ "$header" = plugin_abi.h ] && continue
  hits=$(grep -rnE "#include +[<\"]([a-z]+/)?$header[>\"]" tools || true)
  if [ -n "$hits" ]; then
    echo "tools include a plug-in header other than common/plugin_abi.h:" >&2
    echo "$hits" >&2
    status=1
  fi
done
links=$(find tools -name CMakeLists.txt -exec grep -nHE 'target_link_libraries\(.*(kvr_common|kvr_platform|_exports|_logic|_so\b|_dll\b)' {} + || true)
if [ -n "$links" ]; then
  echo "tools link a plug-in library:" >&2
  echo "$links" >&2
  status=1
fi
exit $status
