# Run after a program is linked (cmake -P): reads the linker's map of it
# and writes what it carries of the system's libraries, the archive members
# and start files that the link took in, each with the Debian package and
# source package it came from:
#
#   -DMAP=primi.map           the map, from -Wl,-Map
#   -DCOMPONENTS=OUT.json     the libraries, for the bill of materials
#   -DNOTICES=OUT.txt         their copyright notices and licence texts (optional)
#   -DNEWLINE=LF|CRLF         the notices' line end
#   -DSOURCE=primi-V.tar.xz   the release file with primi's sources, named in the notices
#   -DPRESET=package          the workflow that builds the program from them
#
# Taken from the link itself, the notices name every library once, and only
# those the program was made of.
cmake_minimum_required(VERSION 3.25)
# Only the lines that name a library: the rest may hold brackets and
# semicolons, which a CMake list would take for its own.
file(STRINGS ${MAP} lines REGEX "^(/[^(]+[.]a[(]|LOAD /)")

# The libraries in the order the link loaded them: the archives that gave
# members, and the start files, all outside the build.
set(members "")
set(loaded "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(/[^(]+[.]a)[(]")
    file(REAL_PATH ${CMAKE_MATCH_1} path)
    list(APPEND members ${path})
  elseif(line MATCHES "^LOAD (/.+)$")
    file(REAL_PATH ${CMAKE_MATCH_1} path)
    list(APPEND loaded ${path})
  endif()
endforeach()
list(REMOVE_DUPLICATES loaded)
set(paths "")
foreach(path IN LISTS loaded)
  if(path MATCHES "[.]o(bj)?$" OR path IN_LIST members)
    list(APPEND paths ${path})
  endif()
endforeach()

set(components "[]")
set(glibc_version "")
set(notices "")
set(copyright_hashes "")
set(licences "")
foreach(path IN LISTS paths)
  execute_process(COMMAND dpkg-query -S ${path}
    OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE ": /.*" "" package "${owner}")
  string(REGEX REPLACE ",.*" "" package "${package}")
  execute_process(
    COMMAND dpkg-query -W "-f=\${Version}\n\${source:Package}\n\${source:Version}\n\${Built-Using}"
            ${package}
    OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" fields "${fields}")
  list(GET fields 0 version)
  list(GET fields 1 source)
  list(GET fields 2 source_version)
  list(LENGTH fields count)
  set(built_using "")
  if(count GREATER 3)
    list(GET fields 3 built_using)
  endif()
  if(source STREQUAL "glibc")
    set(glibc_version ${source_version})
  endif()
  get_filename_component(library ${path} NAME)

  set(component "{}")
  foreach(key IN ITEMS library path package version source source_version built_using)
    string(JSON component SET "${component}" ${key} "\"${${key}}\"")
  endforeach()
  string(JSON index LENGTH "${components}")
  string(JSON components SET "${components}" ${index} "${component}")

  # A cross package is built from the sources of the native one, which it
  # names in Built-Using.
  string(APPEND notices "\n\n==== ${library}, from ${package} ${version}; "
    "source package ${source} ${source_version}")
  if(built_using)
    string(APPEND notices ", built from ${built_using}")
  endif()
  string(APPEND notices "\n\n")
  string(REGEX REPLACE ":.*" "" documents ${package})
  file(READ /usr/share/doc/${documents}/copyright copyright)
  string(SHA256 copyright_hash "${copyright}")
  if(copyright_hash IN_LIST copyright_hashes)
    string(APPEND notices "The same notice as that of a library above.\n")
    continue()
  endif()
  list(APPEND copyright_hashes ${copyright_hash})
  string(APPEND notices "${copyright}")
  string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" referred
    "${copyright}")
  list(APPEND licences ${referred})
endforeach()
file(WRITE ${COMPONENTS} "${components}\n")
if(NOT NOTICES)
  return()
endif()

# GPL and LGPL are links to the latest version's text, named on its own too.
set(licence_files "")
foreach(licence IN LISTS licences)
  file(REAL_PATH ${licence} licence)
  list(APPEND licence_files ${licence})
endforeach()
list(REMOVE_DUPLICATES licence_files)
foreach(licence IN LISTS licence_files)
  file(READ ${licence} text)
  string(APPEND notices "\n\n==== ${licence}\n\n${text}")
endforeach()

set(preamble
  "primi's program is linked statically with parts of the libraries below,\n"
  "each under its own licence, as its copyright notice sets out. Each is\n"
  "named with the Debian package it came from and the source package and\n"
  "version that built it.\n\n"
  "primi's own sources are the release file ${SOURCE}.\n")
if(glibc_version)
  list(APPEND preamble
    "The GNU C library's sources, as Debian built them (the upstream tarball\n"
    "and Debian's patches), are the release file glibc-source_${glibc_version}_all.deb\n"
    "(`dpkg-deb -x` unpacks it, with the sources in usr/src/glibc).\n")
endif()
list(APPEND preamble
  "\nRebuild: unpack ${SOURCE} and run `cmake --workflow --preset ${PRESET}`.\n"
  "Relink with a library of your own: configure with -DCMAKE_EXE_LINKER_FLAGS=-L<its folder>, and build.\n")
string(JOIN "" preamble ${preamble})
string(PREPEND notices "${preamble}")
if(NEWLINE STREQUAL "CRLF")
  string(REPLACE "\n" "\r\n" notices "${notices}")
endif()
file(WRITE ${NOTICES} "${notices}")
