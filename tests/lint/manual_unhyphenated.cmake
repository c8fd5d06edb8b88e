# The Italian manual page breaks no word with a hyphen where groff renders
# it at 80 columns, POSIX's sections and Windows' alike: groff knows only
# English rules, which break Italian words in the wrong places.
# cmake -DSOURCE_DIR=DIR -DGROFF=groff -P manual_unhyphenated.cmake
foreach(windows IN ITEMS 0 1)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -rLL=80n -rwindows=${windows}
    ${SOURCE_DIR}/man/primi.it.1 OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  # groff's hyphen, U+2010, which it writes only where it breaks a word.
  string(REGEX MATCHALL "[^\n]*‐\n" broken "${text}")
  if(broken)
    message(SEND_ERROR "man/primi.it.1 (windows ${windows}) hyphenates:\n${broken}")
  endif()
endforeach()
