include(GoogleTest)

# The ThreadSanitizer run builds only the concurrency tests.
add_custom_target(zel_tsan_tests)

# Options for the test programs' own sources, never for the code they test. The sanitizer runs of scripts/test
# use -O0: optimising the many test cases costs more compile time than their run would ever save.
set(ZEL_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options for the test programs only")

# zel_test(name SOURCES a.cpp b.cpp LIBS lib...): one GoogleTest binary whose cases ctest runs one by one.
function(zel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  # While a test file is being written it may not exist yet: outside CI that skips its binary.
  foreach(source IN LISTS T_SOURCES)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    if(NOT EXISTS ${source} AND NOT DEFINED ENV{CI})
      message(WARNING "${name}: ${source} is missing; the test binary is skipped")
      return()
    endif()
  endforeach()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main zel_warnings)
  target_compile_options(${name} PRIVATE ${ZEL_TEST_COMPILE_OPTIONS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZEL_MODULE_PATH="$<$<TARGET_EXISTS:tovrin_clap>:$<TARGET_FILE:tovrin_clap>>"
    ZEL_HOST_PATH="$<TARGET_FILE:zel-host>"
    ZEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(TARGET tovrin_clap)
    add_dependencies(${name} tovrin_clap zel-host)
  endif()
  # "tsan" marks the binaries the ThreadSanitizer run builds; that run registers each as one test.
  set(labels ${T_LABELS})
  list(REMOVE_ITEM labels tsan)
  if("tsan" IN_LIST T_LABELS)
    add_dependencies(zel_tsan_tests ${name})
    if(ZEL_SANITIZE MATCHES "thread")
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES LABELS tsan)
      return()
    endif()
  elseif(ZEL_SANITIZE MATCHES "thread")
    return()
  endif()
  # Discovered tests keep one label (gtest_discover_tests cannot carry a list).
  set(label "")
  if(labels)
    list(GET labels 0 label)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}")
endfunction()
