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
set(CMAKE_FIND_ROOT_PATH ${target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# qemu names most machines as GNU does, but x86's 32-bit one i386 and POWER
# ppc; -L is where it finds the target's dynamic loader and libraries.
string(REGEX REPLACE "^i[3-6]86$" "i386" qemu_machine ${CMAKE_SYSTEM_PROCESSOR})
string(REPLACE "powerpc" "ppc" qemu_machine ${qemu_machine})
find_program(QEMU NAMES qemu-${qemu_machine}-static qemu-${qemu_machine})
if(NOT QEMU)
  message(FATAL_ERROR "qemu-${qemu_machine}-static not found: apt-get install qemu-user-static")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU} -L ${target_root})
