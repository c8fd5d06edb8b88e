# How a release is built for Linux, included before the targets are defined:
# the target machine's names, and Debian's hardening flags for it.

# The target's row of packaging/machines.txt, found by the compiler's own
# triple, native or cross: its names for the package and the archive,
# whether its portable program carries glibc, whether it gets a .deb, and
# its own compiler flags.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
  OUTPUT_VARIABLE target_triple OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
include(${CMAKE_CURRENT_LIST_DIR}/machines.cmake)
read_release_machine(TRIPLE ${target_triple})
set(PRIMI_MACHINE ${RELEASE_MACHINE})
set(PRIMI_DEBIAN_ARCH ${RELEASE_DEBIAN})
set(PRIMI_STATIC_GLIBC ${RELEASE_STATIC_GLIBC})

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
# sizes known only at run time), libstdc++'s bounds checks, and the
# machine's own flags.
string(REPLACE "-D_FORTIFY_SOURCE=2" "-D_FORTIFY_SOURCE=3" debian_CPPFLAGS "${debian_CPPFLAGS}")
string(APPEND debian_CPPFLAGS " -D_GLIBCXX_ASSERTIONS")
foreach(flag IN LISTS RELEASE_FLAGS)
  string(APPEND debian_CXXFLAGS " ${flag}")
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_LDFLAGS}")
