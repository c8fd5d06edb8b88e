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
  release_file(sbom ${CPACK_PACKAGE_VERSION} ${output}.cdx.json
    ${components} ${CPACK_PACKAGE_DIRECTORY}/${output})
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
    release_file(deb ${stage}/Unspecified ${CPACK_PRIMI_DEB} ${CPACK_PRIMI_CONTROL})
    bill_of_materials(${CPACK_PRIMI_DEB_COMPONENTS} ${CPACK_PRIMI_DEB})
  endif()
  if(CPACK_PRIMI_SOURCE)
    release_file(source ${CPACK_PRIMI_SOURCE_DIR} ${CPACK_PRIMI_SOURCE})
  endif()
  if(CPACK_PRIMI_GLIBC_SOURCE)
    # The static program carries glibc, whose licence asks that its sources
    # come with it: Debian's package of them, for the version linked in, as
    # apt fetches and checks it against the signed package lists.
    file(READ ${CPACK_PRIMI_COMPONENTS} components)
    string(JSON count LENGTH "${components}")
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON source GET "${components}" ${index} source)
      if(source STREQUAL "glibc")
        string(JSON glibc_version GET "${components}" ${index} source_version)
      endif()
    endforeach()
    set(glibc_source glibc-source_${glibc_version}_all.deb)
    if(CPACK_PRIMI_GLIBC_SOURCE_PACKAGE)
      get_filename_component(given ${CPACK_PRIMI_GLIBC_SOURCE_PACKAGE} NAME)
      if(NOT given STREQUAL glibc_source)
        message(FATAL_ERROR "PRIMI_GLIBC_SOURCE_PACKAGE names ${given}, but the glibc linked in "
          "is ${glibc_version}: it needs ${glibc_source}")
      endif()
      file(COPY_FILE ${CPACK_PRIMI_GLIBC_SOURCE_PACKAGE} ${CPACK_PACKAGE_DIRECTORY}/${glibc_source}
        RESULT failed)
    else()
      execute_process(COMMAND apt-get download -q glibc-source=${glibc_version}
        WORKING_DIRECTORY ${CPACK_PACKAGE_DIRECTORY} RESULT_VARIABLE failed)
    endif()
    if(failed OR NOT EXISTS ${CPACK_PACKAGE_DIRECTORY}/${glibc_source})
      message(FATAL_ERROR "glibc-source ${glibc_version}, the sources of the glibc linked in, "
        "cannot be fetched. If the package lists are old: apt-get update. If Debian has "
        "a newer glibc: apt-get upgrade, and build again.")
    endif()
    list(APPEND made ${CPACK_PACKAGE_DIRECTORY}/${glibc_source})
  endif()
endif()
execute_process(COMMAND ${CPACK_PRIMI_PYTHON} ${CPACK_PRIMI_RELEASE_FILES} sums ${made}
  COMMAND_ERROR_IS_FATAL ANY)
