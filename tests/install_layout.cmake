# Installs the build into a staging folder of its own, STAGE, and checks that
# it holds what the build's settings say and nothing else: the program, the
# manual pages (compressed or plain) where the build has them, the README,
# and the licence unless a distribution's own copyright file stands in for
# it; in a build of the release files, the Debian package's copyright and
# changelog too. The install folders are the build's, as a distribution may
# give them, relative to the prefix or absolute (Nix's store, Gentoo's
# versioned doc folder); DESTDIR keeps even the absolute ones inside STAGE.
# cmake -DBUILD_DIR=DIR -DSTAGE=DIR -DPROGRAM=NAME -DBINDIR=DIR -DDOCDIR=DIR -DMANDIR=DIR
#   -DMANUAL_PAGES=none|compressed|plain -DLICENCE=0|1 -DDEBIAN_DOCS=0|1 -P install_layout.cmake
cmake_policy(VERSION 3.25)
set(prefix /prefix)
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
  ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(expected ${BINDIR}/${PROGRAM} ${DOCDIR}/README.md)
if(LICENCE)
  list(APPEND expected ${DOCDIR}/LICENSE)
endif()
if(DEBIAN_DOCS)
  list(APPEND expected ${DOCDIR}/copyright ${DOCDIR}/changelog.gz)
endif()
if(MANUAL_PAGES STREQUAL "compressed")
  list(APPEND expected ${MANDIR}/man1/primi.1.gz ${MANDIR}/it/man1/primi.1.gz)
elseif(MANUAL_PAGES STREQUAL "plain")
  list(APPEND expected ${MANDIR}/man1/primi.1 ${MANDIR}/it/man1/primi.1)
endif()
list(TRANSFORM expected PREPEND ${prefix}/ REGEX "^[^/]")
list(TRANSFORM expected PREPEND ${STAGE})
file(GLOB_RECURSE installed ${STAGE}/*)
foreach(file IN LISTS expected)
  if(NOT file IN_LIST installed)
    message(SEND_ERROR "cmake --install put no ${file} in place")
  endif()
endforeach()
foreach(file IN LISTS installed)
  if(NOT file IN_LIST expected)
    message(SEND_ERROR "cmake --install put ${file} in place, which this build should not")
  endif()
endforeach()
