# Cross-compiling the plug-ins for 64-bit Windows with Debian's mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The win32 threading variant needs no winpthread DLL.
find_program(KVR_MINGW_CXX NAMES x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++ REQUIRED)
set(CMAKE_CXX_COMPILER "${KVR_MINGW_CXX}")
find_program(KVR_MINGW_RC NAMES x86_64-w64-mingw32-windres)
if(KVR_MINGW_RC)
  set(CMAKE_RC_COMPILER "${KVR_MINGW_RC}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
