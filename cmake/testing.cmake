# What every suite of tests in the build shares: the settings a Python test
# module gets, the tests left out for want of a tool, and what ctest says of
# them after its summary. The top-level CMakeLists.txt includes it before the
# suites and calls write_test_summary() after them.
find_package(Python3 COMPONENTS Interpreter)
# Without python3 (a distribution's build root that leaves the test tools
# out, say) the unit tests still run, and the tiers written in Python are
# skipped; the static checks and the release files cannot do without it.
if(NOT Python3_Interpreter_FOUND)
  if(PRIMI_LINT OR PRIMI_PACKAGE)
    message(FATAL_ERROR "python3 is missing, which runs the static checks and packs the "
      "release files: apt-get install python3")
  endif()
  set(PYTHON_MISSING "needs python3 (apt-get install python3)")
endif()

# Sets VARIABLE to why a tier that imports the Python module MODULE, from
# Debian's PACKAGE, cannot run here, or to nothing where it can.
function(python_module_missing variable module package)
  set(${variable} "${PYTHON_MISSING}" PARENT_SCOPE)
  if(NOT PYTHON_MISSING)
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import ${module}" RESULT_VARIABLE missing
      OUTPUT_QUIET ERROR_QUIET)
    if(missing)
      # Debian's package installs it for Debian's python3, which another one
      # first on PATH (pyenv's, say) hides.
      set(debian_python /usr/bin/python3)
      set(instead "")
      if(EXISTS ${debian_python} AND NOT Python3_EXECUTABLE STREQUAL debian_python)
        execute_process(COMMAND ${debian_python} -c "import ${module}" RESULT_VARIABLE missing
          OUTPUT_QUIET ERROR_QUIET)
        if(NOT missing)
          set(instead "; ${debian_python} has it: configure with \
-DPython3_EXECUTABLE=${debian_python}, or put /usr/bin first on PATH")
        endif()
      endif()
      set(${variable} "needs the Python module ${module} in ${Python3_EXECUTABLE} \
(apt-get install ${package})${instead}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Every time limit of the tests, ctest's and the Python tests' own waits, is
# the seconds written here times PRIMI_TIME_SCALE: a whole number that a slow
# builder (old hardware, or an emulator on a busy machine) raises.
set(default_time_scale 1)
if(DEFINED ENV{PRIMI_TIME_SCALE})
  set(default_time_scale "$ENV{PRIMI_TIME_SCALE}")
endif()
set(PRIMI_TIME_SCALE "${default_time_scale}" CACHE STRING
  "What every time limit of the tests is multiplied by, a whole number")
if(NOT PRIMI_TIME_SCALE MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "PRIMI_TIME_SCALE is \"${PRIMI_TIME_SCALE}\": give a whole number, 1 or more")
endif()
# Sets VARIABLE to the limit of SECONDS, scaled.
function(time_limit variable seconds)
  math(EXPR scaled "${seconds} * ${PRIMI_TIME_SCALE}")
  set(${variable} ${scaled} PARENT_SCOPE)
endfunction()

# The tests written in Python find the helpers they share in tests/support,
# whose skip_unless fails a test instead of skipping it where every tier
# must run.
set(TEST_SUPPORT_ENVIRONMENT PYTHONPATH=${PROJECT_SOURCE_DIR}/tests PYTHONDONTWRITEBYTECODE=1
  PRIMI_REQUIRE_EVERY_TIER=$<BOOL:${PRIMI_REQUIRE_EVERY_TIER}> PRIMI_UNDER_CTEST=1
  PRIMI_TIME_SCALE=${PRIMI_TIME_SCALE})

# Why a program built for another machine cannot run its tests here: it runs
# only under an emulator, wine for Windows or qemu for another Linux machine,
# and a cross build without one (a distribution's, say) leaves them out.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  if(WIN32)
    set(PROGRAM_CANNOT_RUN "wine is not installed (apt-get install wine wine64)")
  else()
    set(PROGRAM_CANNOT_RUN "built for ${CMAKE_SYSTEM_PROCESSOR} with no emulator to run it \
(CMAKE_CROSSCOMPILING_EMULATOR, apt-get install qemu-user-static)")
  endif()
endif()

# Wine: a prefix of the build's own, made once before the tests that use it
# (FIXTURES_REQUIRED wine_server, with WINE_ENVIRONMENT), so that they do not
# race to create one; and one wine server that stays up from the first of
# them to the last. A server that ends once its last program has ended can be
# ending just as the next program starts, and that program then never runs.
# The server's own programs (services and the like) start with it here, not
# in a test, which would have to outlive them.
if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(WINEBOOT wineboot REQUIRED)
  find_program(WINESERVER wineserver REQUIRED)
  # As the emulator runs wine (cmake/mingw-w64-x86_64.cmake).
  time_limit(wine_limit 120)
  set(fixed_layout "")
  if(SETARCH)
    set(fixed_layout ${SETARCH} -R)
  endif()
  # A prefix in the build folder FOLDER, made by the test and fixture NAME;
  # VARIABLE is set to the environment that names it.
  function(add_wine_prefix name folder variable)
    set(environment WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/${folder})
    set(${variable} ${environment} PARENT_SCOPE)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env ${environment} ${fixed_layout}
      ${WINEBOOT} --init)
    set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${name} TIMEOUT ${wine_limit})
  endfunction()
  add_wine_prefix(wine_prefix wineprefix WINE_ENVIRONMENT)
  # wineboot --init leaves a server that ends a moment after it: the
  # lasting one starts once that one has gone.
  set(wine_server ${PROJECT_SOURCE_DIR}/tests/wine_server)
  add_test(NAME wine_server COMMAND ${CMAKE_COMMAND} -E env ${WINE_ENVIRONMENT}
    ${fixed_layout} ${wine_server} start ${WINESERVER} ${WINEBOOT})
  set_tests_properties(wine_server PROPERTIES FIXTURES_SETUP wine_server
    FIXTURES_REQUIRED wine_prefix TIMEOUT ${wine_limit})
  add_test(NAME wine_server_end COMMAND ${CMAKE_COMMAND} -E env ${WINE_ENVIRONMENT}
    ${wine_server} end ${WINESERVER} ${WINEBOOT})
  set_tests_properties(wine_server_end PROPERTIES FIXTURES_CLEANUP wine_server TIMEOUT ${wine_limit})
endif()

# The settings that ctest gives a Python test module (test_NAME.py), also
# written to test_settings.txt for the module to take when it runs alone:
# "MODULE TEST NAME=VALUE", each ctest test that runs the module apart.
function(set_python_test_environment test module)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${ARGN}")
  list(TRANSFORM ARGN PREPEND "${module} ${test} ")
  list(JOIN ARGN "\n" lines)
  set_property(GLOBAL APPEND_STRING PROPERTY primi_test_settings "${lines}\n")
endfunction()

# A Python test module runs as a tier (support.tier, or run_tier.py for the
# end-to-end ones): one that ran none of its tests ends with 77, which ctest
# reports as skipped, and says why in a note of SKIP_NOTES that the summary
# lists. The notes of an earlier run go before the first such test.
set(SKIP_NOTES ${CMAKE_BINARY_DIR}/skipped-at-run)
add_test(NAME skip_notes_reset COMMAND ${CMAKE_COMMAND} -E rm -rf ${SKIP_NOTES})
time_limit(limit 30)
set_tests_properties(skip_notes_reset PROPERTIES FIXTURES_SETUP skip_notes TIMEOUT ${limit})

# The command that runs the module as the test NAME, from the current
# source folder, for add_test; the test's properties follow with
# set_tier_properties.
function(tier_command variable test module)
  set(${variable} ${Python3_EXECUTABLE} -m support.tier ${module} ${SKIP_NOTES}/${test}
    PARENT_SCOPE)
endfunction()

function(set_tier_properties test)
  set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED skip_notes)
endfunction()

# A test that cannot run here still shows in ctest's summary, as skipped,
# and the summary ends with what to install for it. Where every tier must
# run it fails instead, unless ALWAYS says that no tool would let it run in
# this build.
function(add_skipped_test name reason)
  cmake_parse_arguments(PARSE_ARGV 2 skipped "ALWAYS" "" "")
  # Said by cmake itself, which every build has, python3 or not; the reason
  # comes as an argument, whatever quotes it holds.
  if(PRIMI_REQUIRE_EVERY_TIER AND NOT skipped_ALWAYS)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "cannot run: ${reason}")
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "^cannot run: ")
  else()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
  endif()
  time_limit(limit 30)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${limit})
  message(STATUS "Skipping ${name}: ${reason}")
  set_property(GLOBAL APPEND_STRING PROPERTY primi_skipped_tests "  ${name}: ${reason}\n")
endfunction()

# ctest runs the post-test commands of CTestCustom.cmake after its summary:
# those of the global property primi_post_test_commands (the coverage
# report), then the list of the skipped tests.
function(write_test_summary)
  get_property(test_settings GLOBAL PROPERTY primi_test_settings)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test_settings.txt CONTENT "${test_settings}")
  get_property(post_test_commands GLOBAL PROPERTY primi_post_test_commands)
  get_property(skipped_tests GLOBAL PROPERTY primi_skipped_tests)
  set(skipped_list ${CMAKE_BINARY_DIR}/skipped_tests.txt)
  file(WRITE ${skipped_list} "${skipped_tests}")
  list(APPEND post_test_commands "\"${CMAKE_COMMAND}\" \"-DLEFT_OUT=${skipped_list}\" \
\"-DNOTES=${SKIP_NOTES}\" -P \"${PROJECT_SOURCE_DIR}/cmake/skipped_summary.cmake\"")
  # Each a bracket argument, whatever quotes it holds; built one by one,
  # since a list no longer splits at a semicolon once it holds [[.
  set(arguments "")
  foreach(command IN LISTS post_test_commands)
    string(APPEND arguments " [[${command}]]")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
    "set(CTEST_CUSTOM_POST_TEST${arguments})\n")
endfunction()
