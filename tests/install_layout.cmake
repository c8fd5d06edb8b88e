# Installs the build into a staging folder of its own, STAGE, and checks what
# is there: the program, the manual pages where the build has them, and the
# licence and README that go with every copy. The install folders are the
# build's, as a distribution may give them, relative to the prefix or
# absolute (Nix's store, Gentoo's versioned doc folder); DESTDIR keeps even
# the absolute ones inside STAGE.
# cmake -DBUILD_DIR=DIR -DSTAGE=DIR -DPROGRAM=NAME -DBINDIR=DIR -DDOCDIR=DIR -DMANDIR=DIR
#   -DMANUAL_PAGES=0|1 -P install_layout.cmake
set(prefix /prefix)
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
  ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(expected ${BINDIR}/${PROGRAM} ${DOCDIR}/LICENSE ${DOCDIR}/README.md)
if(MANUAL_PAGES)
  list(APPEND expected ${MANDIR}/man1/primi.1.gz ${MANDIR}/it/man1/primi.1.gz)
endif()
foreach(file IN LISTS expected)
  if(NOT IS_ABSOLUTE ${file})
    set(file ${prefix}/${file})
  endif()
  if(NOT EXISTS ${STAGE}${file})
    message(SEND_ERROR "cmake --install put no ${file} in place (under DESTDIR ${STAGE})")
  endif()
endforeach()
