# The project's version is the one source of the version: the manual pages'
# header and the changelog's top entry must name it too.
# cmake -DVERSION=X.Y.Z -DSOURCE_DIR=DIR -P version_agrees.cmake
foreach(page IN ITEMS man/primi.1 man/primi.it.1)
  file(STRINGS ${SOURCE_DIR}/${page} header LIMIT_COUNT 1)
  if(NOT header MATCHES "^\\.TH PRIMI 1 [0-9-]+ \"primi ${VERSION}\" ")
    message(SEND_ERROR "${page} does not name version ${VERSION}: ${header}")
  endif()
endforeach()
file(STRINGS ${SOURCE_DIR}/packaging/changelog top_entry LIMIT_COUNT 1)
if(NOT top_entry MATCHES "^primi \\(${VERSION}\\) ")
  message(SEND_ERROR "packaging/changelog's top entry is not version ${VERSION}: ${top_entry}")
endif()
