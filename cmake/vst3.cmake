# The VST3 face and its module. The interface definitions come from the VST3 SDK headers (pluginterfaces
# only) that Debian's juce-modules-source-data carries; nothing else of that package is used.
set(ZEL_VST3_SDK_DIR /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
  CACHE PATH "Directory that holds pluginterfaces/")
if(NOT EXISTS ${ZEL_VST3_SDK_DIR}/pluginterfaces/vst/ivstaudioprocessor.h)
  message(FATAL_ERROR "VST3 interface headers not found in ${ZEL_VST3_SDK_DIR}; run scripts/setup or set ZEL_VST3_SDK_DIR")
endif()
add_library(zel_vst3_sdk INTERFACE)
target_include_directories(zel_vst3_sdk SYSTEM INTERFACE ${ZEL_VST3_SDK_DIR})

# The face: every vst3/ source but the module's entry files, with this platform's files only.
file(GLOB zel_vst3_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/vst3/*.cpp)
list(FILTER zel_vst3_sources EXCLUDE REGEX "_${ZEL_OTHER_PLATFORM}\\.cpp$")
list(FILTER zel_vst3_sources EXCLUDE REGEX "/vst3/(vst3_entry|module_entry_linux|module_entry_windows)\\.cpp$")
add_library(zel_vst3_face STATIC ${zel_vst3_sources})
target_include_directories(zel_vst3_face PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zel_vst3_face PUBLIC zel_core zel_vst3_sdk PRIVATE zel_warnings)

# The bundle hosts look for: <name>.vst3/Contents/<arch>-linux/<name>.so. On Windows the one module DLL
# carries the VST3 face too (cmake/module_windows.cmake).
if(ZEL_EDITOR AND NOT WIN32)
  set(ZEL_VST3_BUNDLE ${CMAKE_BINARY_DIR}/vemko-tovrin.vst3)
  set(ZEL_VST3_ARCH_DIR ${ZEL_VST3_BUNDLE}/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux)
  zel_linux_module(tovrin_vst3 SUFFIX .so DIRECTORY ${ZEL_VST3_ARCH_DIR}
    SOURCES ${CMAKE_SOURCE_DIR}/vst3/vst3_entry.cpp ${CMAKE_SOURCE_DIR}/vst3/module_entry_linux.cpp
    LINKS zel_vst3_face)
endif()
