# After ctest's summary: every test skipped, and what each needs. LEFT_OUT
# lists those that the configure left out, one "  NAME: REASON" a line;
# NOTES is the folder where a tier that ran none of its tests left its
# note in this run.
file(READ ${LEFT_OUT} skipped)
file(GLOB notes ${NOTES}/*)
foreach(note IN LISTS notes)
  file(READ ${note} line)
  string(APPEND skipped "${line}")
endforeach()
if(skipped)
  message("Skipped, and what each needs:\n${skipped}")
endif()
