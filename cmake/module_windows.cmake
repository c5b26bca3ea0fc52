# The Windows module: one DLL with every face the platform ships (CLAP and VST3), linked statically against the compiler's
# run-time so that it imports only the system's DLLs. It is written twice, as vemko-tovrin.clap and inside the
# VST3 bundle, from the same link.
set(ZEL_MODULE_EXPORTS ${CMAKE_SOURCE_DIR}/cmake/windows/vemko-tovrin.def)
# The names in that list, for the test that reads them back from the built file.
set(ZEL_MODULE_EXPORT_NAMES clap_entry GetPluginFactory InitDll ExitDll)

add_library(tovrin_clap MODULE ${CMAKE_SOURCE_DIR}/clap/clap_entry.cpp ${CMAKE_SOURCE_DIR}/vst3/vst3_entry.cpp
  ${CMAKE_SOURCE_DIR}/vst3/module_entry_windows.cpp ${ZEL_MODULE_PRODUCT_SOURCE} ${ZEL_MODULE_EXPORTS})
set_target_properties(tovrin_clap PROPERTIES PREFIX "" SUFFIX ".clap" OUTPUT_NAME vemko-tovrin
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(tovrin_clap PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tovrin_clap PRIVATE zel_clap_face zel_vst3_face zel_core zel_warnings)
if(ZEL_EDITOR)
  # The editor's file drops: the shell's WM_DROPFILES, OLE drag and drop, the window subclass.
  target_link_libraries(zel_window PUBLIC shell32 ole32 uuid comctl32)
  target_link_libraries(tovrin_clap PRIVATE zel_editor)
  target_compile_definitions(tovrin_clap PRIVATE ZEL_HAS_EDITOR=1)
endif()
# The .def file is the export list: nothing else leaves the DLL, whatever the sources mark for export.
target_link_options(tovrin_clap PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--no-undefined
  -Wl,--exclude-all-symbols)

set(ZEL_VST3_BUNDLE ${CMAKE_BINARY_DIR}/vemko-tovrin.vst3)
add_custom_command(TARGET tovrin_clap POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEL_VST3_BUNDLE}/Contents/x86_64-win
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tovrin_clap>
    ${ZEL_VST3_BUNDLE}/Contents/x86_64-win/vemko-tovrin.vst3
  VERBATIM)
