# Run by CPack's External generator once it has installed each component of
# the release into a folder of its own under CPACK_TEMPORARY_DIRECTORY:
# packs those folders into the release files, and SHA256SUMS beside them.
set(stage ${CPACK_TEMPORARY_DIRECTORY})
set(made "")

function(release_file kind input output)
  execute_process(
    COMMAND ${CPACK_PRIMI_PYTHON} ${CPACK_PRIMI_RELEASE_FILES} ${kind} ${input} ${ARGN}
            ${CPACK_PACKAGE_DIRECTORY}/${output}
    COMMAND_ERROR_IS_FATAL ANY)
  set(made ${made} ${CPACK_PACKAGE_DIRECTORY}/${output} PARENT_SCOPE)
endfunction()

# Each program's release file has its bill of materials beside it, named
# after it, from the libraries that the link of its program took in.
function(bill_of_materials components output)
  release_file(sbom ${CPACK_PACKAGE_VERSION} ${output}.cdx.json ${CPACK_PRIMI_MAINTAINER}
    ${CPACK_PRIMI_HOMEPAGE} ${components} ${CPACK_PACKAGE_DIRECTORY}/${output})
  set(made ${made} PARENT_SCOPE)
endfunction()

if(CPACK_PRIMI_ZIP)
  release_file(zip ${stage}/windows ${CPACK_PRIMI_ZIP})
  bill_of_materials(${CPACK_PRIMI_COMPONENTS} ${CPACK_PRIMI_ZIP})
else()
  release_file(tar.gz ${stage}/portable${CPACK_PACKAGING_INSTALL_PREFIX} ${CPACK_PRIMI_ARCHIVE})
  bill_of_materials(${CPACK_PRIMI_COMPONENTS} ${CPACK_PRIMI_ARCHIVE})
  if(CPACK_PRIMI_DEB)
    # dpkg-shlibdeps reads the libraries of the package's own architecture.
    set(ENV{DEB_HOST_ARCH} ${CPACK_PRIMI_DEBIAN_ARCH})
    release_file(deb ${stage}/Unspecified ${CPACK_PRIMI_DEB} ${CPACK_PRIMI_CONTROL}
      ${CPACK_PRIMI_CHANGELOG})
    bill_of_materials(${CPACK_PRIMI_DEB_COMPONENTS} ${CPACK_PRIMI_DEB})
  endif()
  if(CPACK_PRIMI_SOURCE)
    release_file(source ${CPACK_PRIMI_SOURCE_DIR} ${CPACK_PRIMI_SOURCE})
  endif()
  if(CPACK_PRIMI_GLIBC_SOURCE)
    # The sources of the glibc that the static program carries.
    execute_process(
      COMMAND ${CPACK_PRIMI_PYTHON} ${CPACK_PRIMI_RELEASE_FILES} glibc-source
              ${CPACK_PRIMI_COMPONENTS} ${CPACK_PACKAGE_DIRECTORY} ${CPACK_PRIMI_GLIBC_SOURCE_PACKAGE}
      OUTPUT_VARIABLE glibc_source OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND made ${glibc_source})
  endif()
endif()
execute_process(COMMAND ${CPACK_PRIMI_PYTHON} ${CPACK_PRIMI_RELEASE_FILES} sums ${made}
  COMMAND_ERROR_IS_FATAL ANY)
