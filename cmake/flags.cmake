# Compile flags shared by every target.
set(KVR_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
if(KVR_WERROR)
  list(APPEND KVR_WARNINGS -Werror)
endif()
add_compile_options(${KVR_WARNINGS})

if(WIN32)
  # The DLLs carry no C++ runtime of their own beyond what is linked in statically.
  set(KVR_DLL_COMPILE_OPTIONS -fno-exceptions -fno-rtti -fno-threadsafe-statics)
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
