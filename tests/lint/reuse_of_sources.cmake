# Every file of the sources says under which licence and whose copyright it
# is (REUSE 3.0, by .reuse/dep5 and LICENSES/). Only the files of the
# sources, as git or an unpacked source tarball lists them, copied into
# FOLDER: what npm, a build or Python left in the tree is none of ours, and
# reuse reads .gitignore only in a git work tree.
# cmake -DSOURCE_DIR=DIR -DREUSE=reuse -DPYTHON=python3 -DFOLDER=DIR -P reuse_of_sources.cmake
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/packaging/release_files.py sources ${SOURCE_DIR}
  ${FOLDER} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${REUSE} --root ${FOLDER} lint RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "reuse lint failed on the sources' files (copied into ${FOLDER})")
endif()
