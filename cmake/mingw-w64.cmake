# Cross-compiling the plug-ins for Windows with Debian's mingw-w64, for the processor the
# including toolchain file names in KVR_MINGW_PROCESSOR (i686 or x86_64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KVR_MINGW_PROCESSOR})
set(triple ${KVR_MINGW_PROCESSOR}-w64-mingw32)

# The win32 threading variant needs no winpthread DLL.
find_program(KVR_MINGW_CXX NAMES ${triple}-g++-win32 ${triple}-g++ REQUIRED)
set(CMAKE_CXX_COMPILER "${KVR_MINGW_CXX}")
find_program(KVR_MINGW_RC NAMES ${triple}-windres)
if(KVR_MINGW_RC)
  set(CMAKE_RC_COMPILER "${KVR_MINGW_RC}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
