# Third-party pieces, all from Debian's packages (see scripts/setup).

# Stops the configure step when `found` is false, naming the Debian package that brings `what`. Pieces that
# only the tests use say so, since the demo's setup leaves them out.
function(zel_require found what package)
  cmake_parse_arguments(R "TESTS" "" "" ${ARGN})
  if(${found})
    return()
  endif()
  if(R_TESTS)
    message(FATAL_ERROR "${what} not found: apt-get install ${package} (bash scripts/setup --tests "
      "installs everything the tests need), or configure with -DZEL_TESTS=OFF")
  endif()
  message(FATAL_ERROR "${what} not found: apt-get install ${package} "
    "(bash scripts/setup installs everything the build needs)")
endfunction()

find_package(Threads REQUIRED)

# CLAP headers: an official install when the user has one, else the copy inside Debian's dpf-source.
find_path(ZEL_CLAP_OFFICIAL_INCLUDE_DIR clap/clap.h)
if(ZEL_CLAP_OFFICIAL_INCLUDE_DIR)
  set(ZEL_CLAP_DEFAULT_INCLUDE_DIR ${ZEL_CLAP_OFFICIAL_INCLUDE_DIR})
else()
  set(ZEL_CLAP_DEFAULT_INCLUDE_DIR /usr/share/dpf/distrho/src)
endif()
set(ZEL_CLAP_INCLUDE_DIR ${ZEL_CLAP_DEFAULT_INCLUDE_DIR} CACHE PATH "Directory that holds clap/entry.h")
if(NOT EXISTS ${ZEL_CLAP_INCLUDE_DIR}/clap/entry.h)
  message(FATAL_ERROR "CLAP headers not found in ${ZEL_CLAP_INCLUDE_DIR}: apt-get install dpf-source "
    "(bash scripts/setup installs everything the build needs) or set ZEL_CLAP_INCLUDE_DIR")
endif()
add_library(zel_clap INTERFACE)
target_include_directories(zel_clap SYSTEM INTERFACE ${ZEL_CLAP_INCLUDE_DIR})

# The Windows module is cross-built: its tool chain and libraries are of their own.
if(WIN32)
  include(cmake/dependencies_windows.cmake)
  return()
endif()

find_package(PkgConfig)
zel_require(PKG_CONFIG_FOUND "pkg-config" pkg-config)
pkg_check_modules(SNDFILE IMPORTED_TARGET sndfile)
zel_require(SNDFILE_FOUND "libsndfile (for the command-line host)" libsndfile1-dev)

find_package(X11)
zel_require(X11_FOUND "Xlib" libx11-dev)

if(ZEL_TESTS)
  find_package(GTest)
  zel_require(GTest_FOUND "GoogleTest" "libgtest-dev libgmock-dev" TESTS)
  if(ZEL_BENCHMARKS)
    find_package(benchmark QUIET)
    zel_require(benchmark_FOUND "Google Benchmark" libbenchmark-dev TESTS)
  endif()
  if(ZEL_EDITOR)
    zel_require(X11_Xtst_FOUND "the X11 XTest extension" libxtst-dev TESTS)
  endif()
endif()

if(ZEL_EDITOR)
  zel_require(X11_Xext_FOUND "the X11 Xext library" libxext-dev)
  zel_require(X11_Xrandr_FOUND "the X11 XRandR library" libxrandr-dev)
  zel_require(X11_Xcursor_FOUND "the X11 Xcursor library" libxcursor-dev)
  find_package(OpenGL COMPONENTS OpenGL GLX)
  zel_require(OPENGL_INCLUDE_DIR "the OpenGL headers" libgl-dev)
  # Without libOpenGL.so CMake defines no OpenGL::GLX target, even where libGL.so would do.
  zel_require(OPENGL_opengl_LIBRARY "libOpenGL.so (CMake's OpenGL::GLX needs it)" libopengl-dev)
  zel_require(OpenGL_GLX_FOUND "libGLX.so and its headers" libglx-dev)
  find_path(ZEL_STB_INCLUDE_DIR stb/stb_image_write.h)
  zel_require(ZEL_STB_INCLUDE_DIR "stb_image_write.h (for the editor's screenshots)" libstb-dev)

  set(ZEL_DPF_DIR /usr/share/dpf CACHE PATH "Debian's dpf-source, which carries NanoVG and pugl")
  set(ZEL_DPF_FOUND FALSE)
  if(EXISTS ${ZEL_DPF_DIR}/dgl/src/nanovg/nanovg.c)
    set(ZEL_DPF_FOUND TRUE)
  endif()
  zel_require(ZEL_DPF_FOUND "NanoVG and pugl (in ${ZEL_DPF_DIR})" dpf-source)
  set(ZEL_NANOVG_DIR ${ZEL_DPF_DIR}/dgl/src/nanovg)
  set(ZEL_PUGL_DIR ${ZEL_DPF_DIR}/dgl/src/pugl-upstream)

  # NanoVG with its GL3 backend. It does not compile as C, so it is built as C++.
  # It also defines the stb_truetype functions: no second copy may be linked.
  add_library(zel_nanovg STATIC ${ZEL_NANOVG_DIR}/nanovg.c)
  set_source_files_properties(${ZEL_NANOVG_DIR}/nanovg.c PROPERTIES LANGUAGE CXX)
  target_include_directories(zel_nanovg SYSTEM PUBLIC ${ZEL_NANOVG_DIR})
  target_compile_definitions(zel_nanovg PUBLIC NANOVG_GL3=1 GL_GLEXT_PROTOTYPES=1)
  target_compile_options(zel_nanovg PRIVATE -w)
  target_link_libraries(zel_nanovg PUBLIC OpenGL::GL)

  # pugl on X11 with OpenGL. PUGL_API is emptied so none of it is exported from the module.
  add_library(zel_pugl STATIC
    ${ZEL_PUGL_DIR}/src/common.c
    ${ZEL_PUGL_DIR}/src/internal.c
    ${ZEL_PUGL_DIR}/src/x11.c
    ${ZEL_PUGL_DIR}/src/x11_gl.c)
  target_include_directories(zel_pugl SYSTEM PUBLIC ${ZEL_PUGL_DIR}/include)
  target_compile_definitions(zel_pugl PUBLIC PUGL_API= PUGL_NO_INCLUDE_GLU_H PUGL_DISABLE_DEPRECATED)
  target_compile_definitions(zel_pugl PRIVATE HAVE_XRANDR HAVE_XCURSOR HAVE_XSYNC _POSIX_C_SOURCE=200809L)
  target_compile_options(zel_pugl PRIVATE -w)
  target_link_libraries(zel_pugl PUBLIC X11::X11 X11::Xext X11::Xrandr X11::Xcursor OpenGL::GL OpenGL::GLX m)
endif()
