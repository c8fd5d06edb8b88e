# Every C++ source of this build is checked by clang-tidy as it is compiled,
# with the very flags it is compiled with, under the root .clang-tidy (whose
# warnings are errors). Without clang-tidy the check is left out and said
# so; where every tier must run, configure fails instead.
find_program(CLANG_TIDY clang-tidy)
if(NOT CLANG_TIDY)
  set(reason "clang-tidy is not installed (apt-get install clang-tidy)")
  if(PRIMI_REQUIRE_EVERY_TIER)
    message(FATAL_ERROR "cannot check the sources: ${reason}")
  endif()
  message(STATUS "Skipping clang-tidy: ${reason}")
  set(PRIMI_CLANG_TIDY_MISSING "${reason}")
  return()
endif()
set(CMAKE_CXX_CLANG_TIDY ${CLANG_TIDY} --quiet)
if(CMAKE_CROSSCOMPILING)
  # clang parses the cross compiler's commands, but is told its target and
  # where its C++ library is; GCC's own intrinsics headers are left out,
  # clang has its own.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE target
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND CMAKE_CXX_CLANG_TIDY --extra-arg-before=--target=${target})
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(dir MATCHES "/c\\+\\+" OR NOT dir MATCHES "^/usr/lib/gcc/")
      list(APPEND CMAKE_CXX_CLANG_TIDY --extra-arg=-isystem${dir})
    endif()
  endforeach()
endif()
