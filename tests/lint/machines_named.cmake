# Where the docs name the release machines, they name those of
# packaging/machines.txt, so that a row added there cannot be left out of
# them: each list below, built from the table, must stand in its file as
# written here, whatever line breaks the prose puts in it.
# cmake -DSOURCE_DIR=DIR -P machines_named.cmake

# "`a`, `b` and `c`" for the list a;b;c and the conjunction and.
function(spoken_list variable conjunction)
  list(TRANSFORM ARGN PREPEND "`")
  list(TRANSFORM ARGN APPEND "`")
  list(POP_BACK ARGN last)
  list(JOIN ARGN ", " spoken)
  if(spoken)
    set(spoken "${spoken} ${conjunction} ${last}")
  else()
    set(spoken "${last}")
  endif()
  set(${variable} "${spoken}" PARENT_SCOPE)
endfunction()

include(${SOURCE_DIR}/packaging/machines.cmake)
read_release_machines_column(MACHINE machines)
read_release_machines_column(DEBIAN debians)
read_release_machines_column(GLIBC glibcs)
read_release_machines_column(DEB deb_answers)
set(static "")
set(system "")
set(debs "")
foreach(machine debian glibc deb IN ZIP_LISTS machines debians glibcs deb_answers)
  list(APPEND ${glibc} ${machine})
  if(deb STREQUAL "yes")
    list(APPEND debs ${debian})
  endif()
endforeach()
spoken_list(every_machine and ${machines})
spoken_list(static_machines and ${static})
spoken_list(system_machines and ${system})
spoken_list(deb_machines and ${debs})
spoken_list(deb_choice or ${debs})

set(README.md
  "Debian and Ubuntu on ${deb_choice} ("
  "for ${static_machines} a static program"
  "for ${system_machines} a program that needs only the system's glibc")
set(docs/packaging.md
  "`primi_VERSION_ARCH.deb`, for ${deb_machines} |"
  "`primi-VERSION-linux-MACHINE.tar.gz`, for ${every_machine} |"
  "`primi` is static on ${static_machines}, and on ${system_machines} it carries"
  "The static programs of ${static_machines} are all linked"
  "| the programs with the system's glibc (${system_machines}) |"
  "(on ${system_machines}: it needs only glibc's own libraries")
foreach(document IN ITEMS README.md docs/packaging.md)
  file(READ ${SOURCE_DIR}/${document} text)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  foreach(phrase IN LISTS ${document})
    string(FIND "${text}" "${phrase}" found)
    if(found EQUAL -1)
      message(SEND_ERROR "${document} does not say, as packaging/machines.txt has it: ${phrase}")
    endif()
  endforeach()
endforeach()
