# The README sends a user to the release files and checks their attestations
# where the project's home page, its repository, says, and the README and
# LEGGIMI.md to the web page at its GitHub Pages address, so that a new
# address cannot leave them behind.
# cmake -DHOMEPAGE=URL -DPAGE=URL -DSOURCE_DIR=DIR -P homepage_named.cmake
if(NOT HOMEPAGE MATCHES "^https://github.com/([^/]+/[^/]+)$")
  message(FATAL_ERROR "HOMEPAGE_URL is ${HOMEPAGE}, not a GitHub repository's address, "
    "whose releases page and attestations the README names")
endif()
set(repository ${CMAKE_MATCH_1})
file(READ ${SOURCE_DIR}/README.md readme)
foreach(phrase IN ITEMS "<${HOMEPAGE}/releases>" "--repo ${repository}`")
  string(FIND "${readme}" "${phrase}" found)
  if(found EQUAL -1)
    message(SEND_ERROR "README.md does not say ${phrase}, as HOMEPAGE_URL in CMakeLists.txt has it")
  endif()
endforeach()
# And the Italian page for users, its releases page.
file(READ ${SOURCE_DIR}/LEGGIMI.md leggimi)
string(FIND "${leggimi}" "<${HOMEPAGE}/releases>" found)
if(found EQUAL -1)
  message(SEND_ERROR "LEGGIMI.md does not say <${HOMEPAGE}/releases>, as HOMEPAGE_URL in "
    "CMakeLists.txt has it")
endif()
# The web page, which the release workflow deploys to the repository's
# GitHub Pages address (PAGE, as CMakeLists.txt derives it).
foreach(document IN ITEMS README.md LEGGIMI.md)
  file(READ ${SOURCE_DIR}/${document} text)
  string(FIND "${text}" "<${PAGE}>" found)
  if(found EQUAL -1)
    message(SEND_ERROR "${document} does not say <${PAGE}>, the web page's address as "
      "HOMEPAGE_URL in CMakeLists.txt gives it")
  endif()
endforeach()
