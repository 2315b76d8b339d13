# Compile flags shared by every target.
set(KVR_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
if(KVR_WERROR)
  list(APPEND KVR_WARNINGS -Werror)
endif()
add_compile_options(${KVR_WARNINGS})

if(WIN32)
  # The DLLs carry no C++ runtime of their own beyond what is linked in statically.
  set(KVR_DLL_COMPILE_OPTIONS -fno-exceptions -fno-rtti -fno-threadsafe-statics -ffunction-sections)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(APPEND KVR_DLL_COMPILE_OPTIONS -march=i586 -mtune=generic -mincoming-stack-boundary=2)
  endif()
  set(KVR_DLL_LINK_OPTIONS -static-libgcc -static-libstdc++ -Wl,--enable-stdcall-fixup -s)
else()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(CMAKE_CXX_VISIBILITY_PRESET hidden)
  set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
  if(KVR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
  endif()
  if(KVR_FUZZ)
    # Coverage for libFuzzer in every library; the fuzz targets add the fuzzer's own main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -g)
    add_link_options(-fsanitize=address,undefined)
  endif()
  if(KVR_TSAN)
    add_compile_options(-fsanitize=thread -g)
    add_link_options(-fsanitize=thread)
  endif()
endif()

# Puts a deliverable into dist/ when asked to, else leaves it in the build tree.
function(kvr_deliver target)
  if(KVR_DIST)
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "${KVR_DIST_DIR}"
      LIBRARY_OUTPUT_DIRECTORY "${KVR_DIST_DIR}"
      ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
  endif()
endfunction()

# Has the link of a DLL write its map, which names the object and function of every piece of
# code in the stripped DLL, for scripts/check_dll_code.sh. The map of <path> (relative to the
# source tree, dist/MERAN.SPI say) is build/link-maps/<path>.map, so that a DLL's map is that of
# its latest link, whichever build tree made it.
function(kvr_link_map target)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  get_target_property(base ${target} OUTPUT_NAME)
  get_target_property(suffix ${target} SUFFIX)
  file(RELATIVE_PATH dll ${CMAKE_SOURCE_DIR} ${folder}/${base}${suffix})
  set(map ${CMAKE_SOURCE_DIR}/build/link-maps/${dll}.map)
  get_filename_component(mapFolder ${map} DIRECTORY)
  file(MAKE_DIRECTORY ${mapFolder})
  target_link_options(${target} PRIVATE -Wl,-Map=${map})
endfunction()

# The targets of one plug-in, from its pure logic library `logic` and the sources of its exports:
#   Windows: <name>_dll, the DLL <MODULE>.SPI with the export definition `def`;
#   natively: <name>_exports, a static library the tests link whole, and <name>_so, the shared
#   library lib<name>.so a dlopen host loads, with the host's block operations.
function(kvr_plugin name module logic def)
  set(sources ${ARGN})
  if(WIN32)
    target_compile_options(${logic} PRIVATE ${KVR_DLL_COMPILE_OPTIONS})
    add_library(${name}_dll SHARED ${sources} ${CMAKE_SOURCE_DIR}/common/dll_main_win32.cpp ${def})
    target_compile_options(${name}_dll PRIVATE ${KVR_DLL_COMPILE_OPTIONS})
    target_link_options(${name}_dll PRIVATE ${KVR_DLL_LINK_OPTIONS})
    target_link_libraries(${name}_dll PRIVATE ${logic} kvr_platform)
    set_target_properties(${name}_dll PROPERTIES PREFIX "" OUTPUT_NAME "${module}" SUFFIX ".SPI")
    kvr_deliver(${name}_dll)
    kvr_link_map(${name}_dll)
  else()
    add_library(${name}_exports STATIC ${sources})
    target_link_libraries(${name}_exports PUBLIC ${logic} kvr_platform)
    add_library(${name}_so SHARED ${sources} ${CMAKE_SOURCE_DIR}/common/platform_portable.cpp)
    target_link_libraries(${name}_so PRIVATE ${logic} kvr_common Threads::Threads)
    target_link_options(${name}_so PRIVATE -Wl,--no-undefined
                        -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/native_exports.map)
    set_target_properties(${name}_so PROPERTIES OUTPUT_NAME "${name}")
    kvr_deliver(${name}_so)
  endif()
endfunction()
