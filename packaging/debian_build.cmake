# How a release is built for Linux, included before the targets are defined:
# the target machine's names, and Debian's hardening flags for it.

# The target as dpkg knows it, from the compiler's own triple, native or
# cross: Debian's name for the architecture, for the package, and the name
# that `uname -m` prints there, for the archive. uname takes the GNU name of
# the machine, but for 32-bit ARM (armv7l on armhf's boards) and for POWER.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
  OUTPUT_VARIABLE target_triple OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_program(DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
foreach(name IN ITEMS DEB_HOST_ARCH DEB_HOST_GNU_CPU)
  execute_process(COMMAND ${DPKG_ARCHITECTURE} -t ${target_triple} -q ${name}
    OUTPUT_VARIABLE ${name} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(PRIMI_DEBIAN_ARCH ${DEB_HOST_ARCH})
string(REGEX REPLACE "^arm$" "armv7l" PRIMI_MACHINE ${DEB_HOST_GNU_CPU})
string(REPLACE "powerpc" "ppc" PRIMI_MACHINE ${PRIMI_MACHINE})

# Every program of a release, in the package and in the archive, is built
# with the hardening flags that dpkg-buildflags gives every Debian package
# of that architecture, and, on the 32-bit machines, its large-file flags
# (future=+lfs), so that no file call is limited to 2 GiB offsets. Run from
# the sources, it maps their path away (-ffile-prefix-map), so that where
# they were built leaves no trace.
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all future=+lfs"
            DEB_HOST_ARCH=${PRIMI_DEBIAN_ARCH} ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# On top of them: glibc's stronger fortification (level 3 also checks
# sizes known only at run time), libstdc++'s bounds checks, and stack clash
# protection on the machines for which GCC 12 has it, and on aarch64 signed
# return addresses (pac-ret; the BTI half of -mbranch-protection=standard
# stays off in the program, since Debian 12's glibc objects carry no BTI
# mark and the linker marks a program only when every input is marked).
string(REPLACE "-D_FORTIFY_SOURCE=2" "-D_FORTIFY_SOURCE=3" debian_CPPFLAGS "${debian_CPPFLAGS}")
string(APPEND debian_CPPFLAGS " -D_GLIBCXX_ASSERTIONS")
if(PRIMI_DEBIAN_ARCH MATCHES "^(amd64|i386|arm64|ppc64el|s390x)$")
  string(APPEND debian_CXXFLAGS " -fstack-clash-protection")
endif()
if(PRIMI_DEBIAN_ARCH STREQUAL "arm64")
  string(APPEND debian_CXXFLAGS " -mbranch-protection=standard")
endif()
string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_LDFLAGS}")
