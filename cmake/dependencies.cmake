# Third-party pieces, all from Debian's packages (see scripts/setup).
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
  message(FATAL_ERROR "CLAP headers not found in ${ZEL_CLAP_INCLUDE_DIR}; run scripts/setup or set ZEL_CLAP_INCLUDE_DIR")
endif()
add_library(zel_clap INTERFACE)
target_include_directories(zel_clap SYSTEM INTERFACE ${ZEL_CLAP_INCLUDE_DIR})

# The Windows module is cross-built: its tool chain and libraries are of their own.
if(WIN32)
  include(cmake/dependencies_windows.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

find_package(GTest REQUIRED)
if(ZEL_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

if(ZEL_EDITOR)
  find_package(X11 REQUIRED)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)

  set(ZEL_DPF_DIR /usr/share/dpf CACHE PATH "Debian's dpf-source, which carries NanoVG and pugl")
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
