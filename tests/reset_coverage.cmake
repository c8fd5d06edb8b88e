# Removes the counts of earlier runs, so that the report counts this one's.
# cmake -DFOLDER=BUILD_FOLDER -P reset_coverage.cmake
file(GLOB_RECURSE counts ${FOLDER}/*.gcda)
if(counts)
  file(REMOVE ${counts})
endif()
