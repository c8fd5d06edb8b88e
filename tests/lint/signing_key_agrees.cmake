# The READMEs' command that checks a release's signature, English and
# Italian, names the public key of packaging/minisign.pub, so that a new key
# cannot leave it behind.
# cmake -DSOURCE_DIR=DIR -P signing_key_agrees.cmake
file(STRINGS ${SOURCE_DIR}/packaging/minisign.pub lines)
list(GET lines 1 key)
foreach(page IN ITEMS README.md LEGGIMI.md)
  file(READ ${SOURCE_DIR}/${page} text)
  string(FIND "${text}" "minisign -Vm SHA256SUMS -P ${key}\n" found)
  if(found EQUAL -1)
    message(SEND_ERROR "${page} does not check the signature with ${key}")
  endif()
endforeach()
