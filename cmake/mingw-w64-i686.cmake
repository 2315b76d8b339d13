# The 32-bit plug-ins, the .SPI files.
set(KVR_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
