# The Windows side of cmake/dependencies.cmake: everything is built from Debian's sources with the MinGW tool
# chain and linked statically, so the module depends on nothing but the system's own DLLs.

# GoogleTest from Debian's source package (googletest), for the test programs that run under wine.
if(ZEL_TESTS)
  set(ZEL_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "Debian's GoogleTest sources")
  if(NOT EXISTS ${ZEL_GOOGLETEST_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${ZEL_GOOGLETEST_DIR}: install Debian's googletest "
      "(scripts/setup --tests) or configure with -DZEL_TESTS=OFF")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZEL_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # It names its targets GTest::gtest and GTest::gtest_main itself.
endif()

# windows.h without its min and max macros and without the rarely used headers, for every source.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)

if(ZEL_EDITOR)
  set(ZEL_DPF_DIR /usr/share/dpf CACHE PATH "Debian's dpf-source, which carries NanoVG and pugl")
  set(ZEL_NANOVG_DIR ${ZEL_DPF_DIR}/dgl/src/nanovg)
  set(ZEL_PUGL_DIR ${ZEL_DPF_DIR}/dgl/src/pugl-upstream)

  # stb's image writer, from Debian's libstb-dev: its folder is linked into the build tree, since adding
  # /usr/include itself would put the build machine's headers before MinGW's.
  set(zel_stb_root ${CMAKE_BINARY_DIR}/stb-include)
  file(MAKE_DIRECTORY ${zel_stb_root})
  file(CREATE_LINK /usr/include/stb ${zel_stb_root}/stb SYMBOLIC)
  add_library(zel_stb INTERFACE)
  target_include_directories(zel_stb SYSTEM INTERFACE ${zel_stb_root})

  # NanoVG with its GL3 back end. opengl32 has only OpenGL 1.1: the newer functions it calls are defined by
  # ui/gl_functions_windows.cpp, which loads them once a context exists.
  add_library(zel_nanovg STATIC ${ZEL_NANOVG_DIR}/nanovg.c)
  set_source_files_properties(${ZEL_NANOVG_DIR}/nanovg.c PROPERTIES LANGUAGE CXX)
  target_include_directories(zel_nanovg SYSTEM PUBLIC ${ZEL_NANOVG_DIR})
  target_compile_definitions(zel_nanovg PUBLIC NANOVG_GL3=1 GL_GLEXT_PROTOTYPES=1)
  target_compile_options(zel_nanovg PRIVATE -w)
  target_link_libraries(zel_nanovg PUBLIC opengl32 zel_stb)

  # pugl on win32 with OpenGL. PUGL_API is emptied so none of it is exported from the module.
  add_library(zel_pugl STATIC
    ${ZEL_PUGL_DIR}/src/common.c
    ${ZEL_PUGL_DIR}/src/internal.c
    ${ZEL_PUGL_DIR}/src/win.c
    ${ZEL_PUGL_DIR}/src/win_gl.c)
  target_include_directories(zel_pugl SYSTEM PUBLIC ${ZEL_PUGL_DIR}/include)
  target_compile_definitions(zel_pugl PUBLIC PUGL_API= PUGL_NO_INCLUDE_GLU_H PUGL_DISABLE_DEPRECATED)
  target_compile_options(zel_pugl PRIVATE -w)
  target_link_libraries(zel_pugl PUBLIC opengl32 gdi32 user32)
endif()
