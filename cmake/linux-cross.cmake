# Cross-builds for another Linux machine with Debian's cross compilers, the
# target named by its GNU triple: -DPRIMI_TARGET=aarch64-linux-gnu needs the
# package g++-aarch64-linux-gnu. Programs built for the target run here under
# qemu's user emulation (package qemu-user-static), so that ctest can run them.
if(NOT PRIMI_TARGET)
  message(FATAL_ERROR "Name the target machine's triple: -DPRIMI_TARGET=aarch64-linux-gnu")
endif()
# Handed on to the small projects that CMake builds to check the compiler.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PRIMI_TARGET)
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${PRIMI_TARGET})

find_program(CMAKE_CXX_COMPILER ${PRIMI_TARGET}-g++)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "${PRIMI_TARGET}-g++ not found: apt-get install g++-${PRIMI_TARGET}")
endif()
# GoogleTest's project also enables C.
find_program(CMAKE_C_COMPILER ${PRIMI_TARGET}-gcc)

# The target's C and C++ libraries, as Debian's cross packages install them.
set(target_root /usr/${PRIMI_TARGET})

# A program that carries glibc must carry the one Debian patches today. The
# cross packages' glibc is the one the toolchain was built with, and is left
# behind by every update; Debian 12's own glibc for the target, installed
# through multiarch (libc6-dev:ARCH), gets them. So the compiler takes its
# headers and libraries from there: its own list of include folders, with
# the cross glibc's folder replaced by the multiarch one, and its start
# files and libraries found there first. Where the program uses the
# system's glibc at run time instead (PRIMI_STATIC_GLIBC off), the cross
# glibc only has to link it.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PRIMI_STATIC_GLIBC)
if(PRIMI_STATIC_GLIBC)
  foreach(name IN ITEMS DEB_HOST_ARCH DEB_HOST_MULTIARCH)
    execute_process(COMMAND dpkg-architecture -t ${PRIMI_TARGET} -q ${name}
      OUTPUT_VARIABLE ${name} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  set(PRIMI_GLIBC_LIBRARIES /usr/lib/${DEB_HOST_MULTIARCH})
  if(NOT EXISTS ${PRIMI_GLIBC_LIBRARIES}/libc.a)
    message(FATAL_ERROR "Debian's glibc for ${DEB_HOST_ARCH} not found: "
      "dpkg --add-architecture ${DEB_HOST_ARCH}; apt-get install libc6-dev:${DEB_HOST_ARCH}")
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
        set(folder /usr/include/${DEB_HOST_MULTIARCH})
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

# qemu names most machines as GNU does, but x86's 32-bit one i386 and POWER
# ppc; -L is where it finds the target's dynamic loader and libraries. A
# program linked with the multiarch glibc runs with it too, from the system's
# own folders (with libstdc++6:ARCH), for loader and library to match.
string(REGEX REPLACE "^i[3-6]86$" "i386" qemu_machine ${CMAKE_SYSTEM_PROCESSOR})
string(REPLACE "powerpc" "ppc" qemu_machine ${qemu_machine})
find_program(QEMU NAMES qemu-${qemu_machine}-static qemu-${qemu_machine})
if(NOT QEMU)
  message(FATAL_ERROR "qemu-${qemu_machine}-static not found: apt-get install qemu-user-static")
endif()
if(PRIMI_STATIC_GLIBC)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU} -L ${target_root})
endif()
