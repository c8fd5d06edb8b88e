# NEWS.md is packaging/changelog, the one record of each release, written
# for a reader: a heading with the version and the day for each entry, then
# its items. This fails where NEWS.md says anything else; with -DWRITE=ON it
# writes NEWS.md from the changelog instead.
# cmake -DSOURCE_DIR=DIR [-DWRITE=ON] -P news_agrees.cmake
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
file(STRINGS ${SOURCE_DIR}/packaging/changelog lines)
set(news "# News\n\nWhat each release of primi brought, newest first, as packaging/changelog\nrecords it.\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^primi \\(([^)]+)\\)")
    set(version ${CMAKE_MATCH_1})
    set(items "")
  elseif(line MATCHES "^  \\* (.*)")
    string(APPEND items "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)")
    string(APPEND items "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
    string(LENGTH "${month}" digits)
    if(digits EQUAL 1)
      set(month 0${month})
    endif()
    set(day ${CMAKE_MATCH_1})
    string(LENGTH "${day}" digits)
    if(digits EQUAL 1)
      set(day 0${day})
    endif()
    string(APPEND news "\n## ${version} (${CMAKE_MATCH_3}-${month}-${day})\n\n${items}")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "packaging/changelog: a line that NEWS.md cannot take: ${line}")
  endif()
endforeach()

if(WRITE)
  file(WRITE ${SOURCE_DIR}/NEWS.md "${news}")
  return()
endif()
file(READ ${SOURCE_DIR}/NEWS.md written)
if(NOT written STREQUAL news)
  message(SEND_ERROR "NEWS.md does not say what packaging/changelog does; write it again with\n"
    "  cmake -DSOURCE_DIR=. -DWRITE=ON -P tests/lint/news_agrees.cmake\n"
    "which gives:\n${news}")
endif()
