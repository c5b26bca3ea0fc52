# One static library per subsystem; zel_core gathers the audio-side ones and zel_editor the editor's; each
# format's face is a thin library over the core. Sources are picked up by folder, so a new file joins its
# subsystem without a list to edit:
#   plugin/ shape/ presets/ effect/        -> zel_core   (never ui/ or window/, never a format's headers)
#   ui/ window/ and every */widgets/       -> zel_editor
#   clap/                                  -> zel_clap_face
# Platform files end in _linux.cpp or _windows.cpp; only this platform's are built.
if(WIN32)
  set(ZEL_OTHER_PLATFORM linux)
else()
  set(ZEL_OTHER_PLATFORM windows)
endif()
function(zel_collect out)
  set(result "")
  foreach(pattern IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
    list(APPEND result ${found})
  endforeach()
  list(FILTER result EXCLUDE REGEX "_${ZEL_OTHER_PLATFORM}\\.cpp$")
  list(FILTER result EXCLUDE REGEX "/clap/clap_entry\\.cpp$")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# zel_subsystem(name patterns... LINKS libs...)
function(zel_subsystem name)
  cmake_parse_arguments(S "" "" "PATTERNS;LINKS" ${ARGN})
  zel_collect(sources ${S_PATTERNS})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${S_LINKS} PRIVATE zel_warnings)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${S_LINKS})
  endif()
endfunction()

zel_subsystem(zel_shape PATTERNS shape/*.cpp)
zel_subsystem(zel_plugin PATTERNS plugin/*.cpp LINKS Threads::Threads)
target_compile_definitions(zel_plugin PUBLIC ZEL_VERSION="${PROJECT_VERSION}")
zel_subsystem(zel_presets PATTERNS presets/*.cpp LINKS zel_plugin)
zel_subsystem(zel_effect PATTERNS effect/*.cpp LINKS zel_plugin zel_shape zel_presets)
# The plug-in base owns a preset library; the two link each other.
target_link_libraries(zel_plugin INTERFACE zel_presets)
add_library(zel_core INTERFACE)
target_link_libraries(zel_core INTERFACE zel_effect zel_presets zel_plugin zel_shape)

zel_subsystem(zel_clap_face PATTERNS clap/*.cpp LINKS zel_core zel_clap)

if(ZEL_EDITOR)
  include(cmake/fonts.cmake)
  zel_subsystem(zel_ui PATTERNS ui/*.cpp LINKS zel_core zel_nanovg zel_fonts)
  zel_subsystem(zel_widgets PATTERNS shape/widgets/*.cpp presets/widgets/*.cpp effect/widgets/*.cpp LINKS zel_ui)
  zel_subsystem(zel_window PATTERNS window/*.cpp LINKS zel_ui zel_widgets zel_pugl)
  add_library(zel_editor INTERFACE)
  target_link_libraries(zel_editor INTERFACE zel_window zel_widgets zel_ui)
endif()

# The modules: each format's small entry file over the libraries, and the one file that makes the product and
# installs the editor window and the layout (compiled into the module, as the core must not reach the editor).
# The Windows module, with every face in one DLL, is made by cmake/module_windows.cmake.
set(ZEL_MODULE_PRODUCT_SOURCE ${CMAKE_SOURCE_DIR}/effect/module/make_tovrin.cpp)

# zel_linux_module(name SUFFIX .ext DIRECTORY dir SOURCES entry files... LINKS face libraries...)
function(zel_linux_module name)
  cmake_parse_arguments(M "" "SUFFIX;DIRECTORY" "SOURCES;LINKS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES} ${ZEL_MODULE_PRODUCT_SOURCE})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ${M_SUFFIX} OUTPUT_NAME vemko-tovrin
    LIBRARY_OUTPUT_DIRECTORY ${M_DIRECTORY})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${M_LINKS} zel_editor zel_core zel_warnings)
  target_compile_definitions(${name} PRIVATE ZEL_HAS_EDITOR=1)
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
endfunction()

if(ZEL_EDITOR AND NOT WIN32)
  zel_linux_module(tovrin_clap SUFFIX .clap DIRECTORY ${CMAKE_BINARY_DIR}
    SOURCES ${CMAKE_SOURCE_DIR}/clap/clap_entry.cpp LINKS zel_clap_face)
endif()
