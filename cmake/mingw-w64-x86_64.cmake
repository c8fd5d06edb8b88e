# Cross-builds primi.exe for 64-bit Windows with Debian's MinGW-w64
# (package g++-mingw-w64-x86-64); the tests run it under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(CMAKE_CXX_COMPILER NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "x86_64-w64-mingw32-g++ not found: apt-get install g++-mingw-w64-x86-64")
endif()
# GoogleTest's project also enables C.
find_program(CMAKE_C_COMPILER NAMES x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Linked statically, the program runs on a Windows machine without the
# MinGW runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine runs with the address space's layout fixed (setarch -R, which every
# program it starts inherits). Debian's wine has no preloader to keep the
# address of Windows' shared user data, 0x7ffe0000, free: its loader sits
# at 0x7d000000, and the kernel starts the loader's heap at a random place
# in the GiB above it, so about one start in a few thousand finds its heap
# there and ends with "failed to map the shared user data". Unmoved, the
# heap starts right after the loader, far below.
find_program(WINE NAMES wine wine64)
find_program(SETARCH setarch)
if(WINE AND SETARCH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SETARCH} -R ${WINE})
elseif(WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE})
endif()
