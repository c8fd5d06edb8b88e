# Installs the build into PREFIX and checks what is there: the program, the
# manual pages where the build has them, and the licence and README that go
# with every copy.
# cmake -DBUILD_DIR=DIR -DPREFIX=DIR -DPROGRAM=NAME -DMANUAL_PAGES=0|1 -P install_layout.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(expected bin/${PROGRAM} share/doc/primi/LICENSE share/doc/primi/README.md)
if(MANUAL_PAGES)
  list(APPEND expected share/man/man1/primi.1.gz share/man/it/man1/primi.1.gz)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file})
    message(SEND_ERROR "cmake --install put no ${file} in place")
  endif()
endforeach()
