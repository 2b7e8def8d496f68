# The Debian package must depend on the interpreter of every script it installs (the Recoll
# filter runs python3). Run with -DCPACK_CONFIG=<CPackConfig.cmake> -DSCRIPTS=<a;b>.
include(${CPACK_CONFIG})
foreach(script IN LISTS SCRIPTS)
  file(STRINGS ${script} first LIMIT_COUNT 1)
  if(NOT first MATCHES "^#!")
    continue()
  endif()
  string(REGEX REPLACE "^#![ ]*([^ ]*/)?(env )?([^ ]+).*$" "\\3" interpreter "${first}")
  if(NOT CPACK_DEBIAN_PACKAGE_DEPENDS MATCHES "(^|, )${interpreter}( |,|$)")
    message(FATAL_ERROR "${script} runs ${interpreter}, which the package does not depend on: "
                        "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
  endif()
endforeach()
