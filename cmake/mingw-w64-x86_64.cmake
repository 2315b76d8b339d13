# The 64-bit plug-ins, the .SPH files.
set(KVR_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
