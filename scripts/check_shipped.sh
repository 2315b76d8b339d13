#!/usr/bin/env bash
# The native libraries in dist/, as `cmake --install` of the native tree put them there:
#   - none carries the test-only build of the portable layer (its record of calls, planted
#     faults and counts) or any other test hook.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

# Names only the test-only layer defines (platform/testing), and the hooks it fills in.
hooks='Portable(ResetCalls|CallCount|CallOp|FailCall|FailOp|FailAll|OpenFiles|LiveLocalBlocks|LiveFixedBlocks|LockCount|Enter|Count)|PlatformOpName|CanComeUpShort|CallRecord|PlantedFault'
for library in dist/libtobek.so dist/libmeran.so; do
  if [ ! -f "$library" ]; then echo "$library is missing"; status=1; continue; fi
  found=$(nm -C "$library" 2>/dev/null | grep -E "$hooks" || true)
  if [ -n "$found" ]; then
    echo "$library carries test instrumentation:"; echo "$found"; status=1
  else
    echo "$library: no test instrumentation"
  fi
done

exit $status
