# Warnings and sanitizers for the project's own targets (third-party targets opt out).
add_library(zel_warnings INTERFACE)
target_compile_options(zel_warnings INTERFACE -Wall -Wextra)
if(ZEL_WERROR)
  target_compile_options(zel_warnings INTERFACE -Werror)
endif()

if(ZEL_SANITIZE)
  add_compile_options(-fsanitize=${ZEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZEL_SANITIZE})
  # ThreadSanitizer does not model fences; GCC warns about each one, which -Werror would turn into a failure.
  if(ZEL_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
endif()

# A fuzzing build gives every library coverage hooks, so the fuzzer is guided through the code it tests.
if(ZEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
