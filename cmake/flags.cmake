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

# A deliverable: `cmake --install` puts it into the install prefix (dist/), the 64-bit Windows
# plug-ins into x64/ beside the 32-bit ones; natively only in the dist layout. In a native build
# tree the deliverables meet in its bin/, since the kvr tool loads the shared libraries from its
# own folder.
function(kvr_deliver target)
  if(WIN32)
    set(folder .)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(folder x64)
    endif()
    install(FILES $<TARGET_FILE:${target}> DESTINATION ${folder})
  else()
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin"
      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
    # The system layout puts each deliverable where packaging/CMakeLists.txt says.
    if(KVR_INSTALL_LAYOUT STREQUAL "dist")
      install(TARGETS ${target} RUNTIME DESTINATION . LIBRARY DESTINATION . ARCHIVE DESTINATION .)
    endif()
  endif()
endfunction()

# Has the link of a DLL write its map beside it (<DLL>.map), which names the object and function
# of every piece of code in the stripped DLL, for scripts/check_dll_code.sh.
function(kvr_link_map target)
  target_link_options(${target} PRIVATE -Wl,-Map=$<TARGET_FILE:${target}>.map)
endfunction()

# A library of the logic (the format, each plug-in's logic): <name>_objects, its objects, whose
# sources see no platform, I/O or allocation header (cmake/hermetic shadows them with ones that
# stop the build) and in the DLL builds take the DLLs' code generation rules; and <name>, the
# static library of those objects. libkvr.a takes the objects themselves.
#   kvr_logic_library(<name> INCLUDE <folder> [DEPENDS <library>...] SOURCES <file>...)
function(kvr_logic_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "INCLUDE" "DEPENDS;SOURCES")
  add_library(${name}_objects OBJECT ${arg_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${arg_INCLUDE})
  target_include_directories(${name}_objects SYSTEM BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/cmake/hermetic)
  if(WIN32)
    target_compile_options(${name}_objects PRIVATE ${KVR_DLL_COMPILE_OPTIONS})
  endif()
  add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} PUBLIC ${arg_INCLUDE})
  foreach(library ${arg_DEPENDS})
    target_link_libraries(${name}_objects PUBLIC ${library})
    target_link_libraries(${name} PUBLIC ${library})
  endforeach()
endfunction()

# The targets of one plug-in, from its pure logic library `logic` and the sources of its exports:
#   Windows: <name>_dll, the DLL <MODULE>.SPI (32-bit) or <MODULE>.SPH (64-bit), with the export
#   definition made from the template `def`;
#   natively: <name>_exports, the exports' objects, which tests link with the test-only platform
#   layer, and <name>_so, the shared library lib<name>.so a dlopen host loads, with the shipped
#   platform layer and the host's block operations.
function(kvr_plugin name module logic def)
  set(sources ${ARGN})
  if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(suffix ".SPH")
    else()
      set(suffix ".SPI")
    endif()
    # The export directory names the module as its file is named.
    set(KVR_MODULE_FILE "${module}${suffix}")
    set(def_file "${CMAKE_CURRENT_BINARY_DIR}/${module}.def")
    configure_file(${def} ${def_file} @ONLY)
    add_library(${name}_dll SHARED ${sources} ${CMAKE_SOURCE_DIR}/platform/dll_main_win32.cpp ${def_file})
    target_compile_options(${name}_dll PRIVATE ${KVR_DLL_COMPILE_OPTIONS})
    target_link_options(${name}_dll PRIVATE ${KVR_DLL_LINK_OPTIONS})
    target_link_libraries(${name}_dll PRIVATE ${logic} kvr_exports_common kvr_platform)
    set_target_properties(${name}_dll PROPERTIES PREFIX "" OUTPUT_NAME "${module}" SUFFIX "${suffix}")
    kvr_deliver(${name}_dll)
    kvr_link_map(${name}_dll)
  elseif(NOT EMSCRIPTEN)  # a browser has no plug-in host: the viewer page reads with libkvr
    add_library(${name}_exports OBJECT ${sources})
    target_include_directories(${name}_exports PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name}_exports PUBLIC ${logic} kvr_exports_common kvr_platform_api)
    add_library(${name}_so SHARED)
    target_link_libraries(${name}_so PRIVATE ${name}_exports kvr_platform)
    target_link_options(${name}_so PRIVATE -Wl,--no-undefined
                        -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/native_exports.map)
    set_target_properties(${name}_so PROPERTIES OUTPUT_NAME "${name}")
    kvr_deliver(${name}_so)
  endif()
endfunction()
