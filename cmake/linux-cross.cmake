# Cross-builds for another Linux machine of a release, named as the first
# column of packaging/machines.txt names it (-DPRIMI_MACHINE=NAME), with
# Debian's compiler for the row's triple (package g++-TRIPLE). Programs
# built for the machine run here under qemu's user emulation (package
# qemu-user-static), so that ctest can run them.
if(NOT PRIMI_MACHINE)
  message(FATAL_ERROR "Name the release machine, as the first column of "
    "packaging/machines.txt does: PRIMI_MACHINE=NAME cmake --workflow --preset linux-cross")
endif()
# Handed on to the small projects that CMake builds to check the compiler.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PRIMI_MACHINE)
include(${CMAKE_CURRENT_LIST_DIR}/../packaging/machines.cmake)
read_release_machine(MACHINE ${PRIMI_MACHINE})
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${RELEASE_TRIPLE})
# Whether the portable program carries glibc is the machine's; the option
# of a native build does not apply.
set(PRIMI_STATIC_GLIBC ${RELEASE_STATIC_GLIBC})

find_program(CMAKE_CXX_COMPILER ${RELEASE_TRIPLE}-g++)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "${RELEASE_TRIPLE}-g++ not found: apt-get install g++-${RELEASE_TRIPLE}")
endif()
# GoogleTest's project also enables C.
find_program(CMAKE_C_COMPILER ${RELEASE_TRIPLE}-gcc)

# The target's C and C++ libraries, as Debian's cross packages install them.
set(target_root /usr/${RELEASE_TRIPLE})

# A program that carries glibc must carry the one Debian patches today. The
# cross packages' glibc is the one the toolchain was built with, and is left
# behind by every update; Debian 12's own glibc for the target, installed
# through multiarch (libc6-dev:ARCH), gets them. So the compiler takes its
# headers and libraries from there: its own list of include folders, with
# the cross glibc's folder replaced by the multiarch one, and its start
# files and libraries found there first. Where the program uses the
# system's glibc at run time instead (PRIMI_STATIC_GLIBC off), the cross
# glibc only has to link it.
if(PRIMI_STATIC_GLIBC)
  execute_process(COMMAND dpkg-architecture -a ${RELEASE_DEBIAN} -q DEB_HOST_MULTIARCH
    OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  set(PRIMI_GLIBC_LIBRARIES /usr/lib/${multiarch})
  if(NOT EXISTS ${PRIMI_GLIBC_LIBRARIES}/libc.a)
    message(FATAL_ERROR "Debian's glibc for ${RELEASE_DEBIAN} not found: "
      "dpkg --add-architecture ${RELEASE_DEBIAN}; apt-get install libc6-dev:${RELEASE_DEBIAN}")
  endif()
  foreach(language IN ITEMS CXX C)
    string(TOLOWER ${language} source_language)
    string(REPLACE "cxx" "c++" source_language ${source_language})
    execute_process(COMMAND ${CMAKE_${language}_COMPILER} -x ${source_language} -E -v -
      INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE verbose COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "<[.][.][.]> search starts here:\n(.*)\nEnd of search list" _ "${verbose}")
    string(STRIP "${CMAKE_MATCH_1}" folders)
    string(REGEX REPLACE "\n +" ";" folders "${folders}")
    set(searched "")
    foreach(folder IN LISTS folders)
      file(REAL_PATH ${folder} folder)
      if(folder STREQUAL "${target_root}/include")
        set(folder /usr/include/${multiarch})
      endif()
      list(APPEND searched ${folder})
    endforeach()
    # The compiler may list the multiarch folder already, after its own.
    list(REMOVE_DUPLICATES searched)
    list(TRANSFORM searched PREPEND "-isystem ")
    set(flags -nostdinc ${searched})
    list(JOIN flags " " CMAKE_${language}_FLAGS_INIT)
  endforeach()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${PRIMI_GLIBC_LIBRARIES}/ -L${PRIMI_GLIBC_LIBRARIES}")
endif()
set(CMAKE_FIND_ROOT_PATH ${target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# -L is where qemu finds the target's dynamic loader and libraries. A
# program linked with the multiarch glibc runs with it too, from the system's
# own folders (with libstdc++6:ARCH), for loader and library to match.
find_program(QEMU NAMES qemu-${RELEASE_QEMU}-static qemu-${RELEASE_QEMU})
if(NOT QEMU)
  message(FATAL_ERROR "qemu-${RELEASE_QEMU}-static not found: apt-get install qemu-user-static")
endif()
if(PRIMI_STATIC_GLIBC)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU} -L ${target_root})
endif()
