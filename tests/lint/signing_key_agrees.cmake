# The README's command that checks a release's signature names the public
# key of packaging/minisign.pub, so that a new key cannot leave it behind.
# cmake -DSOURCE_DIR=DIR -P signing_key_agrees.cmake
file(STRINGS ${SOURCE_DIR}/packaging/minisign.pub lines)
list(GET lines 1 key)
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "minisign -Vm SHA256SUMS -P ${key}\n" found)
if(found EQUAL -1)
  message(SEND_ERROR "README.md does not check the signature with ${key}")
endif()
