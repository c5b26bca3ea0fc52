include(GoogleTest)

# The ThreadSanitizer run builds only the concurrency tests.
add_custom_target(zel_tsan_tests)

# zel_test(name SOURCES a.cpp b.cpp LIBS lib...): one GoogleTest binary whose cases ctest runs one by one.
function(zel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main zel_warnings)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZEL_MODULE_PATH="$<$<TARGET_EXISTS:tovrin_clap>:$<TARGET_FILE:tovrin_clap>>"
    ZEL_HOST_PATH="$<TARGET_FILE:zel-host>"
    ZEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(TARGET tovrin_clap)
    add_dependencies(${name} tovrin_clap zel-host)
  endif()
  if("tsan" IN_LIST T_LABELS)
    add_dependencies(zel_tsan_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}")
endfunction()
