# Checks the workflow WORKFLOW against the workflow schema with
# action-validator (VALIDATOR). The schema that its newest npm release
# bundles (0.6.0) predates the attestations permission, which the release
# job needs for its provenance, and rejects it (mpalmer/action-validator#75):
# that one line is left out of the copy checked, and nothing else.
file(READ ${WORKFLOW} text)
string(REGEX REPLACE "\n *attestations: write[^\n]*" "" text "${text}")
get_filename_component(name ${WORKFLOW} NAME)
file(WRITE ${COPY_FOLDER}/${name} "${text}")
execute_process(COMMAND ${VALIDATOR} ${COPY_FOLDER}/${name} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${name} does not follow the workflow schema")
endif()
