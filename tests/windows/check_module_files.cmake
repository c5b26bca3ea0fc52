# Checks the built Windows module with the MinGW objdump: it exports exactly the entry points and imports only
# the system's own DLLs, and the VST3 bundle holds the same file.
#   cmake -DOBJDUMP=... -DMODULE=... -DBUNDLE=... -DEXPORTS="a;b" -P check_module_files.cmake
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${MODULE}")
endif()

# The name pointer table lists the exported names, one "[   n] name" line each. The brackets go first: CMake
# reads a list element holding an unmatched bracket as running on into the next.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([\t ]+\\[ *[0-9]+\\] [^\n]+\n)*)" table "${dump}")
string(REGEX REPLACE "[\t ]+\\[ *[0-9]+\\] ([^\n]+)\n" "\\1;" exported "${CMAKE_MATCH_1}")
list(REMOVE_ITEM exported "")
list(SORT exported)
set(wanted ${EXPORTS})
list(SORT wanted)
if(NOT exported STREQUAL wanted)
  message(FATAL_ERROR "exports are '${exported}', expected '${wanted}'")
endif()

set(system_dlls KERNEL32.dll USER32.dll GDI32.dll OPENGL32.dll OLE32.dll SHELL32.dll COMCTL32.dll
  msvcrt.dll ADVAPI32.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${MODULE}")
endif()
foreach(entry IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: " "" dll "${entry}")
  string(TOUPPER "${dll}" upper)
  set(known FALSE)
  foreach(system IN LISTS system_dlls)
    string(TOUPPER "${system}" system_upper)
    if(upper STREQUAL system_upper OR upper MATCHES "^API-MS-WIN-CRT-")
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    message(FATAL_ERROR "${MODULE} imports ${dll}, which is not a system DLL")
  endif()
  message(STATUS "imports ${dll}")
endforeach()
message(STATUS "exports ${exported}")

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${MODULE} ${BUNDLE} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${BUNDLE} is not the module ${MODULE}")
endif()
